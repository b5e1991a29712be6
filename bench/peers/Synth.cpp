#include "bench/peers/Synth.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/FileBytes.h"

namespace {

// Positions are in 1/65536 of a sample.
constexpr int kFracBits = 16;
constexpr int64_t kOne = int64_t{1} << kFracBits;

// The view of picture t: its left and top edge in the still and its width,
// all in 1/65536 of a luma sample. The view's width goes from 94% to 78% of
// the still's largest window of the output's shape while its corner moves
// from the upper left part to the lower right, both eased in and out.
struct View {
    int64_t left;
    int64_t top;
    int64_t width;
    int64_t height;
};

// 3p^2 - 2p^3 of p = t / (kSynthPathPictures - 1), in 1/65536.
int64_t Ease(int t) {
    const int64_t n = kSynthPathPictures - 1;
    const int64_t c = std::min<int64_t>(t, n);
    return (3 * c * c * n - 2 * c * c * c) * kOne / (n * n * n);
}

View ViewOf(const qv::YuvPicture& still, int t, int width, int height) {
    // The largest window of the output's aspect that fits in the still.
    int64_t full_w = int64_t{still.width} * kOne;
    int64_t full_h = full_w * height / width;
    if (full_h > int64_t{still.height} * kOne) {
        full_h = int64_t{still.height} * kOne;
        full_w = full_h * width / height;
    }
    const int64_t e = Ease(t);
    const int64_t zoom = (94 * kOne - 16 * e) / 100;  // 0.94 down to 0.78
    View v{0, 0, full_w * zoom / kOne, full_h * zoom / kOne};
    const int64_t room_x = int64_t{still.width} * kOne - v.width;
    const int64_t room_y = int64_t{still.height} * kOne - v.height;
    v.left = room_x * (kOne / 8 + e * 3 / 4) / kOne;
    v.top = room_y * (kOne / 5 + e * 3 / 5) / kOne;
    return v;
}

// Bilinear resampling of a plane of w x h samples into one of ow x oh, the
// output's sample centres mapped into the source window (x0, y0, ww, wh) in
// the plane's own units of 1/65536.
void Resample(const uint8_t* src, int w, int h, int64_t x0, int64_t y0, int64_t ww, int64_t wh,
              uint8_t* dst, int ow, int oh) {
    for (int oy = 0; oy < oh; ++oy) {
        int64_t sy = y0 + (2 * oy + 1) * wh / (2 * oh) - kOne / 2;
        sy = std::clamp<int64_t>(sy, 0, int64_t{h - 1} * kOne);
        const int y = static_cast<int>(sy >> kFracBits);
        const int y1 = std::min(y + 1, h - 1);
        const int fy = static_cast<int>((sy >> 8) & 255);
        for (int ox = 0; ox < ow; ++ox) {
            int64_t sx = x0 + (2 * ox + 1) * ww / (2 * ow) - kOne / 2;
            sx = std::clamp<int64_t>(sx, 0, int64_t{w - 1} * kOne);
            const int x = static_cast<int>(sx >> kFracBits);
            const int x1 = std::min(x + 1, w - 1);
            const int fx = static_cast<int>((sx >> 8) & 255);
            const int top = src[y * w + x] * (256 - fx) + src[y * w + x1] * fx;
            const int bottom = src[y1 * w + x] * (256 - fx) + src[y1 * w + x1] * fx;
            dst[oy * ow + ox] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
        }
    }
}

}  // namespace

void SynthPicture(const qv::YuvPicture& still, int t, int width, int height,
                  qv::YuvPicture* out) {
    out->Allocate(width, height);
    const View v = ViewOf(still, t, width, height);
    Resample(still.y.data(), still.width, still.height, v.left, v.top, v.width, v.height,
             out->y.data(), width, height);
    const int cw = still.chroma_width(), ch = still.chroma_height();
    for (int plane = 0; plane < 2; ++plane)
        Resample((plane ? still.v : still.u).data(), cw, ch, v.left / 2, v.top / 2, v.width / 2,
                 v.height / 2, (plane ? out->v : out->u).data(), out->chroma_width(),
                 out->chroma_height());
}

bool WriteSynthClip(const std::string& still_path, int width, int height, int pictures,
                    const std::string& out_path) {
    qv::Y4mReader reader;
    qv::YuvPicture still;
    std::vector<uint8_t> bytes;
    if (!LoadFile(still_path, &bytes) || !reader.Open(std::make_unique<qv::MemorySource>(bytes)) ||
        reader.ReadFrame(&still) != qv::Y4mStatus::kOk) {
        std::fprintf(stderr, "qv_peers: cannot read a picture from %s\n", still_path.c_str());
        return false;
    }
    qv::Y4mWriter writer;
    qv::Y4mInfo info;
    info.width = width;
    info.height = height;
    std::vector<uint8_t> clip;
    if (width <= 0 || height <= 0 || width % 2 || height % 2 ||
        !writer.Open(std::make_unique<qv::MemorySink>(&clip), info)) {
        std::fprintf(stderr, "qv_peers: cannot write %dx%d to %s\n", width, height,
                     out_path.c_str());
        return false;
    }
    qv::YuvPicture picture;
    for (int t = 0; t < pictures; ++t) {
        SynthPicture(still, t, width, height, &picture);
        if (!writer.WriteFrame(picture))
            return false;
    }
    return writer.Close() && SaveFile(out_path, clip);
}
