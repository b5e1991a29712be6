/*
 * Lays out three planes with room around them for prediction to read past the edges. Allocate must
 * come first, since the other methods write through the origins it sets. Load and CopyFrom write
 * only the padded area, so the borders stay stale until FillBorders runs.
 */
#include "encoder/BorderedPicture.h"

#include <cstddef>
#include <cstring>

#include "decoder/H263Decoder.h"

namespace qvenc {
namespace {

constexpr int kBorder = 16;
constexpr uintptr_t kAlignment = 32;

// Copies a w x h plane into the origin of a bordered plane and replicates its
// last column and row up to pw x ph.
void LoadPlane(const uint8_t* src, ptrdiff_t src_stride, int w, int h, uint8_t* dst, int stride,
               int pw, int ph) {
    for (int row = 0; row < ph; ++row) {
        // Rows from h on read source row h - 1 again, which repeats the last row downwards.
        const uint8_t* line = src + static_cast<ptrdiff_t>(row < h ? row : h - 1) * src_stride;
        uint8_t* out = dst + static_cast<ptrdiff_t>(row) * stride;
        std::memcpy(out, line, static_cast<size_t>(w));
        std::memset(out + w, line[w - 1], static_cast<size_t>(pw - w));
    }
}

}  // namespace

void BorderedPicture::Allocate(int width, int height) {
    width_ = width;
    height_ = height;
    // Rounds up to a multiple of 16: 180 becomes 192, while 176 stays.
    padded_width_ = (width + 15) & ~15;
    padded_height_ = (height + 15) & ~15;
    luma_stride_ = padded_width_ + 2 * kBorder;
    chroma_stride_ = padded_width_ / 2 + 2 * kBorder;
    for (int p = 0; p < 3; ++p) {
        int stride = this->stride(p);
        int rows = (p == 0 ? padded_height_ : padded_height_ / 2) + 2 * kBorder;
        // The extra kAlignment bytes leave room to move the start up to a 32-byte boundary.
        // Allocating again may move the storage, so origins fetched earlier must not be kept.
        storage_[p].assign(static_cast<size_t>(stride) * rows + kAlignment, 0);
        uintptr_t start = reinterpret_cast<uintptr_t>(storage_[p].data());
        uintptr_t aligned = (start + kAlignment - 1) & ~(kAlignment - 1);
        // Sixteen rows down and sixteen samples in: a luma stride of 208 gives an offset of 16 *
        // 209 = 3344. The offset is a multiple of 16, so the origin keeps 16-byte alignment.
        origin_[p] = storage_[p].data() + (aligned - start) +
                     static_cast<ptrdiff_t>(kBorder) * (stride + 1);
    }
}

void BorderedPicture::Load(const PictureView& source) {
    LoadPlane(source.planes[0], source.strides[0], source.width, source.height, origin_[0],
              luma_stride_, padded_width_, padded_height_);
    int cw = source.chroma_width();
    int ch = source.chroma_height();
    for (int p = 1; p < 3; ++p)
        LoadPlane(source.planes[p], source.strides[p], cw, ch, origin_[p], chroma_stride_,
                  padded_width_ / 2, padded_height_ / 2);
}

void BorderedPicture::FillBorders() {
    FillPlaneBoundaries(origin_[0], padded_width_, padded_height_, luma_stride_);
    FillPlaneBoundaries(origin_[1], padded_width_ / 2, padded_height_ / 2, chroma_stride_);
    FillPlaneBoundaries(origin_[2], padded_width_ / 2, padded_height_ / 2, chroma_stride_);
}

void BorderedPicture::CopyFrom(const BorderedPicture& other) {
    for (int p = 0; p < 3; ++p) {
        // Sizes come from this picture but rows step by each side's own stride.
        int w = p == 0 ? padded_width_ : padded_width_ / 2;
        int h = p == 0 ? padded_height_ : padded_height_ / 2;
        for (int row = 0; row < h; ++row)
            std::memcpy(origin_[p] + static_cast<ptrdiff_t>(row) * stride(p),
                        other.origin_[p] + static_cast<ptrdiff_t>(row) * other.stride(p),
                        static_cast<size_t>(w));
    }
}

}  // namespace qvenc
