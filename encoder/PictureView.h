// A picture handed to the encoder: three 8-bit 4:2:0 planes the caller owns,
// each with its own stride. Chroma planes are (width + 1) / 2 x
// (height + 1) / 2 samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvenc {

struct PictureView {
    int width = 0;
    int height = 0;
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};  // Y, U, V
    ptrdiff_t strides[3] = {0, 0, 0};

    int chroma_width() const { return (width + 1) / 2; }
    int chroma_height() const { return (height + 1) / 2; }
};

// A size rounded up to whole macroblocks. The encoder's reconstruction, like
// the decoder's picture, has planes of the padded size (chroma half of it).
constexpr int PaddedSize(int size) { return (size + 15) & ~15; }

}  // namespace qvenc
