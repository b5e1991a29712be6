// Simple rate control towards a target bitrate: a quantiser per picture from
// how the last pictures of its type met their budget, the budget corrected by
// a virtual buffer, and a per-row correction within the picture carried by
// DQUANT. Integer arithmetic only, so the same input gives the same stream on
// every platform.
#pragma once

#include <cstdint>

namespace qvenc {

class RateControl {
public:
    // bitrate in bits per second, frame rate rate / scale.
    RateControl(int64_t bitrate, uint32_t rate, uint32_t scale, int initial_quant, int mb_rows);

    // Quantiser of the next picture, given whether it is intra.
    int StartPicture(bool intra);
    // Quantiser wanted for the macroblocks of `row`, given the bits spent on
    // the picture so far.
    int RowQuant(int row, int64_t bits_so_far) const;
    void EndPicture(int64_t bits);

    int64_t picture_budget() const { return budget_; }

private:
    int64_t frame_bits_;  // bits per picture at the target rate
    int mb_rows_;
    int64_t buffer_ = 0;  // bits spent minus bits allowed so far
    int quant_[2];        // last quantiser of inter [0] and intra [1] pictures
    bool intra_ = false;
    int picture_quant_ = 0;
    int64_t budget_ = 0;
};

}  // namespace qvenc
