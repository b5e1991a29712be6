/*
 * Steers the quantiser by feedback from the bits actually spent. StartPicture sets a budget and a
 * quantiser, RowQuant adjusts that quantiser within the picture, and EndPicture updates the
 * running buffer and the quantiser for the next picture of the same kind. Intra and inter pictures
 * keep separate quantisers but share the buffer.
 */
#include "encoder/RateControl.h"

namespace qvenc {
namespace {

int ClampQuant(int q) { return q < 1 ? 1 : q > 31 ? 31 : q; }

// Intra pictures cost several inter pictures; they get this many budgets.
constexpr int kIntraBudgetFactor = 4;
// The buffer's deviation is paid back over this many pictures.
constexpr int kBufferPictures = 8;

}  // namespace

RateControl::RateControl(int64_t bitrate, uint32_t rate, uint32_t scale, int initial_quant,
                         int mb_rows)
    : frame_bits_(rate == 0 ? bitrate : bitrate * scale / rate),
      mb_rows_(mb_rows),
      quant_{ClampQuant(initial_quant), ClampQuant(initial_quant)} {
    if (frame_bits_ < 1)
        frame_bits_ = 1;
}

int RateControl::StartPicture(bool intra) {
    intra_ = intra;
    // A positive buffer_ means overspending: 8000 bits over lowers this budget by 1000. The floor
    // below keeps at least a quarter of the usual share.
    int64_t budget = frame_bits_ - buffer_ / kBufferPictures;
    if (budget < frame_bits_ / 4)
        budget = frame_bits_ / 4;
    if (intra)
        budget *= kIntraBudgetFactor;
    budget_ = budget;
    picture_quant_ = quant_[intra ? 1 : 0];
    return picture_quant_;
}

int RateControl::RowQuant(int row, int64_t bits_so_far) const {
    if (row == 0)
        return picture_quant_;
    // With a budget of 9000 and 9 rows, row 3 expects 3000 bits: above 4500 adds 2, above 3600
    // adds 1, below 2100 subtracts 1.
    int64_t expected = budget_ * row / mb_rows_;
    int q = picture_quant_;
    if (bits_so_far * 10 > expected * 15)
        q += 2;
    else if (bits_so_far * 10 > expected * 12)
        q += 1;
    else if (bits_so_far * 10 < expected * 7)
        q -= 1;
    return ClampQuant(q);
}

void RateControl::EndPicture(int64_t bits) {
    // Charged against the plain per-picture share, not budget_, so an intra picture's extra bits
    // are paid back by later pictures.
    buffer_ += bits - frame_bits_;
    int& q = quant_[intra_ ? 1 : 0];
    if (bits * 10 > budget_ * 15)
        q = ClampQuant(picture_quant_ + 2);
    else if (bits * 100 > budget_ * 115)
        q = ClampQuant(picture_quant_ + 1);
    else if (bits * 10 < budget_ * 6)
        q = ClampQuant(picture_quant_ - 2);
    else if (bits * 100 < budget_ * 85)
        q = ClampQuant(picture_quant_ - 1);
    else
        q = picture_quant_;
}

}  // namespace qvenc
