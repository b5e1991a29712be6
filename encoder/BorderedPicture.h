// A picture in the decoder's plane layout: Y, U, V planes of the padded size
// (rounded up to whole macroblocks) with a 16-sample border on every side,
// luma stride padded width + 32, chroma stride padded width / 2 + 32, plane
// origins on 16-byte boundaries. Prediction and reconstruction run on this
// layout so that the core's kernels see exactly what they see when decoding.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/PictureView.h"

namespace qvenc {

class BorderedPicture {
public:
    void Allocate(int width, int height);

    // Copies `source` into the visible area and repeats its last column and
    // row into the padding up to the padded size.
    void Load(const PictureView& source);
    // Fills the 16-sample borders from the padded area by edge replication,
    // as the decoder does to a reference before an inter picture.
    void FillBorders();
    // Copies the padded area of every plane from `other` (same size).
    void CopyFrom(const BorderedPicture& other);

    int width() const { return width_; }
    int height() const { return height_; }
    int padded_width() const { return padded_width_; }
    int padded_height() const { return padded_height_; }
    int luma_stride() const { return luma_stride_; }
    int chroma_stride() const { return chroma_stride_; }
    int stride(int plane) const { return plane == 0 ? luma_stride_ : chroma_stride_; }
    uint8_t* origin(int plane) { return origin_[plane]; }
    const uint8_t* origin(int plane) const { return origin_[plane]; }
    uint8_t** origins() { return origin_; }

private:
    int width_ = 0;
    int height_ = 0;
    int padded_width_ = 0;
    int padded_height_ = 0;
    int luma_stride_ = 0;
    int chroma_stride_ = 0;
    std::vector<uint8_t> storage_[3];
    uint8_t* origin_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace qvenc
