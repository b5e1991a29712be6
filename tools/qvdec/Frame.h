// What a decode path hands to the muxers: the outcome of one frame and, when
// it decoded, its visible picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvdec {

enum class PixelLayout {
    kYuv420,  // three planes: Y at full size, U and V at half size rounded up
    kBgra,    // one plane of 4 bytes per pixel, bytes B, G, R, A
};

// A picture as rows of bytes in up to three planes. The pointers belong to
// the decode path and stay valid until its next Decode.
struct Picture {
    PixelLayout layout = PixelLayout::kYuv420;
    int width = 0;
    int height = 0;
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    ptrdiff_t stride[3] = {0, 0, 0};
};

int PlaneCount(const Picture& picture);
// Visible bytes per row and rows of one plane.
size_t PlaneRowBytes(const Picture& picture, int plane);
int PlaneRows(const Picture& picture, int plane);

// Calls row(bytes, size) for every visible row, plane after plane, until it
// returns false; returns whether all rows were taken.
template <typename RowFunction>
bool ForEachRow(const Picture& picture, RowFunction row) {
    for (int p = 0; p < PlaneCount(picture); ++p) {
        size_t bytes = PlaneRowBytes(picture, p);
        for (int r = 0; r < PlaneRows(picture, p); ++r)
            if (!row(picture.plane[p] + r * picture.stride[p], bytes))
                return false;
    }
    return true;
}

// The outcome of one frame. `status` is what the per-frame MD5 line shows:
// the decoder's result code on the core path, "0" or "failed" through the
// plug-in, "concealed" for a failed frame shown concealed. `type` is the
// picture type's letter (I, P, D, E), "-" when the header cannot be read.
struct FrameInfo {
    uint32_t index = 0;
    bool ok = false;
    bool concealed = false;  // failed, but a picture stands in for it
    std::string status;
    std::string reason;  // a failure in words
    unsigned width = 0;
    unsigned height = 0;
    std::string type;
};

// The pictures of one frame, present (plane[0] set) when it decoded or was
// concealed: the decoded samples (core path only) and their BGRA conversion
// (when an output asked for it, or through the plug-in).
struct DecodedFrame {
    FrameInfo info;
    Picture yuv;
    Picture bgra;

    bool HasPicture() const { return yuv.plane[0] != nullptr || bgra.plane[0] != nullptr; }
    // The samples as they were decoded where the path has them, else BGRA:
    // what the checksums cover.
    const Picture& Decoded() const { return yuv.plane[0] != nullptr ? yuv : bgra; }
};

}  // namespace qvdec
