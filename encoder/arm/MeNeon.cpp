// Motion-estimation SADs with NEON. This unit alone is built with
// -mfpu=neon; it is only called once the CPU has reported NEON.
//
// vabal accumulates absolute differences in 16-bit lanes: a lane gathers at
// most 16 rows of 255, far inside its range. vrhadd gives the two-tap
// (a + b + 1) >> 1 and vrshrn(sum, 2) the four-tap (sum + 2) >> 2, the
// decoder's rounding, without intermediate overflow.
#include "encoder/arm/MeNeon.h"

#include <arm_neon.h>

namespace qvenc {
namespace {

// Pairwise widening adds, eight 16-bit lanes to four of 32 bits to two of 64, so the sum cannot
// overflow on the way. The largest result, for a 16x16 block, is 256 x 255 = 65280.
inline int Total(uint16x8_t sums) {
    const uint32x4_t a = vpaddlq_u16(sums);
    const uint64x2_t b = vpaddlq_u32(a);
    return static_cast<int>(vgetq_lane_u64(b, 0) + vgetq_lane_u64(b, 1));
}

// Each phase struct offers the same Row16 and Row8, so the SAD templates take any of them without
// a branch per row. This one ignores the stride.
struct Copy {
    static uint8x16_t Row16(const uint8_t* p, ptrdiff_t) { return vld1q_u8(p); }
    static uint8x8_t Row8(const uint8_t* p, ptrdiff_t) { return vld1_u8(p); }
};
// Reads one sample past the block on the right, 17 for a 16-wide row, so that column of the
// reference must be readable.
struct Horizontal {
    static uint8x16_t Row16(const uint8_t* p, ptrdiff_t) {
        return vrhaddq_u8(vld1q_u8(p), vld1q_u8(p + 1));
    }
    static uint8x8_t Row8(const uint8_t* p, ptrdiff_t) {
        return vrhadd_u8(vld1_u8(p), vld1_u8(p + 1));
    }
};
// The last row averages with the one below the block, so one more reference row must be readable.
struct Vertical {
    static uint8x16_t Row16(const uint8_t* p, ptrdiff_t stride) {
        return vrhaddq_u8(vld1q_u8(p), vld1q_u8(p + stride));
    }
    static uint8x8_t Row8(const uint8_t* p, ptrdiff_t stride) {
        return vrhadd_u8(vld1_u8(p), vld1_u8(p + stride));
    }
};
struct Diagonal {
    // Summed in 16 bits and rounded once. For 10, 11, 12, 12 that is (45 + 2) >> 2 = 11, where
    // averaging the pairs first would give 11 and 12, then 12.
    static uint8x8_t Four(uint8x8_t a, uint8x8_t b, uint8x8_t c, uint8x8_t d) {
        return vrshrn_n_u16(vaddq_u16(vaddl_u8(a, b), vaddl_u8(c, d)), 2);
    }
    static uint8x8_t Row8(const uint8_t* p, ptrdiff_t stride) {
        return Four(vld1_u8(p), vld1_u8(p + 1), vld1_u8(p + stride), vld1_u8(p + stride + 1));
    }
    static uint8x16_t Row16(const uint8_t* p, ptrdiff_t stride) {
        return vcombine_u8(Row8(p, stride), Row8(p + 8, stride));
    }
};

// One stride steps both pointers, so source and reference planes must share it.
template <typename Phase>
int Sad16(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride) {
    uint16x8_t sums = vdupq_n_u16(0);
    for (int row = 0; row < 16; ++row) {
        const uint8x16_t s = vld1q_u8(src + row * stride);
        const uint8x16_t p = Phase::Row16(ref + row * stride, stride);
        // Both halves of a row go into the same eight lanes, so a lane takes 32 differences, at
        // most 32 x 255 = 8160.
        sums = vabal_u8(sums, vget_low_u8(s), vget_low_u8(p));
        sums = vabal_u8(sums, vget_high_u8(s), vget_high_u8(p));
    }
    return Total(sums);
}

template <typename Phase>
int Sad8(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride) {
    uint16x8_t sums = vdupq_n_u16(0);
    for (int row = 0; row < 8; ++row)
        sums = vabal_u8(sums, vld1_u8(src + row * stride), Phase::Row8(ref + row * stride, stride));
    return Total(sums);
}

// Whole-sample SADs of the four 8x8 blocks in one pass, in the order top left, top right, bottom
// left, bottom right. Their sum equals Sad16<Copy> at the same position.
void Quad16Neon(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride, int sad[4]) {
    uint16x8_t sums[4] = {vdupq_n_u16(0), vdupq_n_u16(0), vdupq_n_u16(0), vdupq_n_u16(0)};
    for (int row = 0; row < 16; ++row) {
        const uint8x16_t s = vld1q_u8(src + row * stride);
        const uint8x16_t r = vld1q_u8(ref + row * stride);
        // Rows 0 to 7 feed sums 0 and 1, rows 8 to 15 feed sums 2 and 3.
        const int half = row < 8 ? 0 : 2;
        sums[half] = vabal_u8(sums[half], vget_low_u8(s), vget_low_u8(r));
        sums[half + 1] = vabal_u8(sums[half + 1], vget_high_u8(s), vget_high_u8(r));
    }
    for (int k = 0; k < 4; ++k)
        sad[k] = Total(sums[k]);
}

}  // namespace

// The first index is the vertical half-sample flag, the second the horizontal one; swapping them
// would measure a different prediction.
void MeDspInitNeon(MeDsp* dsp) {
    dsp->quad16 = Quad16Neon;
    dsp->sad16[0][0] = Sad16<Copy>;
    dsp->sad16[0][1] = Sad16<Horizontal>;
    dsp->sad16[1][0] = Sad16<Vertical>;
    dsp->sad16[1][1] = Sad16<Diagonal>;
    dsp->sad8[0][0] = Sad8<Copy>;
    dsp->sad8[0][1] = Sad8<Horizontal>;
    dsp->sad8[1][0] = Sad8<Vertical>;
    dsp->sad8[1][1] = Sad8<Diagonal>;
}

}  // namespace qvenc
