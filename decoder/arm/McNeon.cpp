// NEON versions of the 8x8 motion-compensation kernels, the 16x16
// predictions and the block copies of skipped macroblocks. This unit alone is built with -mfpu=neon; it is only
// called once the CPU has reported NEON.
//
// Every half-sample average maps onto one rounding instruction: vrhadd gives
// (a + b + 1) >> 1 and vrshrn(sum, 2) gives (sum + 2) >> 2, both without
// intermediate overflow. Rows are loaded and stored without alignment hints,
// so any source column and any stride work.
#include "decoder/arm/McNeon.h"

#include <arm_neon.h>

namespace {

constexpr int kBlockSize = 8;

// Each prediction hands out the block's rows in order. The vertical and
// diagonal phases keep the row below (or its pair sums) for the next row, so
// every source row is loaded once.
class PlainCopy {
public:
    PlainCopy(const uint8_t* src, ptrdiff_t stride) : s_(src), stride_(stride) {}
    uint8x8_t Next() {
        uint8x8_t row = vld1_u8(s_);
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
};

class Horizontal {
public:
    Horizontal(const uint8_t* src, ptrdiff_t stride) : s_(src), stride_(stride) {}
    uint8x8_t Next() {
        uint8x8_t row = vrhadd_u8(vld1_u8(s_), vld1_u8(s_ + 1));
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
};

class Vertical {
public:
    Vertical(const uint8_t* src, ptrdiff_t stride)
        : s_(src + stride), stride_(stride), above_(vld1_u8(src)) {}
    uint8x8_t Next() {
        uint8x8_t below = vld1_u8(s_);
        uint8x8_t row = vrhadd_u8(above_, below);
        above_ = below;
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
    uint8x8_t above_;
};

class Diagonal {
public:
    Diagonal(const uint8_t* src, ptrdiff_t stride)
        : s_(src + stride), stride_(stride), above_(PairSums(src)) {}
    uint8x8_t Next() {
        uint16x8_t below = PairSums(s_);
        uint8x8_t row = vrshrn_n_u16(vaddq_u16(above_, below), 2);
        above_ = below;
        s_ += stride_;
        return row;
    }

private:
    static uint16x8_t PairSums(const uint8_t* s) { return vaddl_u8(vld1_u8(s), vld1_u8(s + 1)); }

    const uint8_t* s_;
    ptrdiff_t stride_;
    uint16x8_t above_;
};

// Prediction plus residual as a wrapping 16-bit sum, saturated by the lane
// test: 0..255 stays, 256..4095 gives 255, every other pattern (negative
// sums, 4096 and more) gives 0.
inline uint8x8_t AddResidual(uint8x8_t prediction, const int16_t* residual) {
    uint16x8_t sum = vaddw_u8(vreinterpretq_u16_s16(vld1q_s16(residual)), prediction);
    uint16x8_t clipped = vminq_u16(sum, vdupq_n_u16(255));
    uint16x8_t small = vcltq_u16(sum, vdupq_n_u16(4096));
    return vmovn_u16(vandq_u16(clipped, small));
}

template <typename Prediction>
void Predict(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        vst1_u8(dst, prediction.Next());
        dst += stride;
    }
}

template <typename Prediction>
void PredictAndAdd(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   ptrdiff_t residual_stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        vst1_u8(dst, AddResidual(prediction.Next(), residual));
        dst += stride;
        residual += residual_stride;
    }
}

// The 16x16 predictions have a row of 16 per q register.

// Pair sums of a row of 16, as its low and high eight.
struct PairSums16 {
    explicit PairSums16(const uint8_t* s) {
        const uint8x16_t a = vld1q_u8(s);
        const uint8x16_t b = vld1q_u8(s + 1);
        low = vaddl_u8(vget_low_u8(a), vget_low_u8(b));
        high = vaddl_u8(vget_high_u8(a), vget_high_u8(b));
    }
    uint16x8_t low, high;
};

}  // namespace

void McHorizontal16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r) {
        vst1q_u8(dst, vrhaddq_u8(vld1q_u8(src), vld1q_u8(src + 1)));
        src += stride;
        dst += stride;
    }
}
// Each row is loaded once: the row below serves the next output row too.
void McVertical16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    uint8x16_t above = vld1q_u8(src);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const uint8x16_t below = vld1q_u8(src);
        vst1q_u8(dst, vrhaddq_u8(above, below));
        above = below;
        dst += stride;
    }
}
void McDiagonal16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    PairSums16 top(src);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const PairSums16 bottom(src);
        vst1q_u8(dst, vcombine_u8(vrshrn_n_u16(vaddq_u16(top.low, bottom.low), 2),
                                  vrshrn_n_u16(vaddq_u16(top.high, bottom.high), 2)));
        top = bottom;
        dst += stride;
    }
}

void McCopyNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<PlainCopy>(src, dst, stride);
}
void McHorizontalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<Horizontal>(src, dst, stride);
}
void McVerticalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<Vertical>(src, dst, stride);
}
void McDiagonalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<Diagonal>(src, dst, stride);
}

void McCopyAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   ptrdiff_t residual_stride) {
    PredictAndAdd<PlainCopy>(src, residual, dst, stride, residual_stride);
}
void McHorizontalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                         ptrdiff_t stride, ptrdiff_t residual_stride) {
    PredictAndAdd<Horizontal>(src, residual, dst, stride, residual_stride);
}
void McVerticalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                       ptrdiff_t stride, ptrdiff_t residual_stride) {
    PredictAndAdd<Vertical>(src, residual, dst, stride, residual_stride);
}
void McDiagonalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                       ptrdiff_t stride, ptrdiff_t residual_stride) {
    PredictAndAdd<Diagonal>(src, residual, dst, stride, residual_stride);
}

void McCopy16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r)
        vst1q_u8(dst + r * stride, vld1q_u8(src + r * stride));
}
void McCopy8Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<PlainCopy>(src, dst, stride);
}
