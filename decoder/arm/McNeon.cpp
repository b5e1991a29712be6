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

#include "decoder/McQuarters.h"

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

// The chroma pairs hand out row r of U in the low half of a q register and
// row r of V in the high half, so the two-tap phases take one instruction
// for both blocks.
inline uint8x16_t LoadPair(const uint8_t* u, const uint8_t* v) {
    return vcombine_u8(vld1_u8(u), vld1_u8(v));
}

inline uint8x16_t PlainRows(const uint8_t* u, const uint8_t* v) { return LoadPair(u, v); }
inline uint8x16_t HorizontalRows(const uint8_t* u, const uint8_t* v) {
    return vrhaddq_u8(LoadPair(u, v), LoadPair(u + 1, v + 1));
}

// The phases that read one row per output row: `kRows` makes rows r of U
// and V from the sources at row r.
template <uint8x16_t (*kRows)(const uint8_t*, const uint8_t*)>
class RowsPair {
public:
    RowsPair(const uint8_t* u, const uint8_t* v, ptrdiff_t stride)
        : u_(u), v_(v), stride_(stride) {}
    uint8x16_t Next() {
        const uint8x16_t rows = kRows(u_, v_);
        u_ += stride_;
        v_ += stride_;
        return rows;
    }

private:
    const uint8_t* u_;
    const uint8_t* v_;
    ptrdiff_t stride_;
};
using PlainPair = RowsPair<PlainRows>;
using HorizontalPair = RowsPair<HorizontalRows>;

class VerticalPair {
public:
    VerticalPair(const uint8_t* u, const uint8_t* v, ptrdiff_t stride)
        : u_(u + stride), v_(v + stride), stride_(stride), above_(LoadPair(u, v)) {}
    uint8x16_t Next() {
        const uint8x16_t below = LoadPair(u_, v_);
        const uint8x16_t rows = vrhaddq_u8(above_, below);
        above_ = below;
        u_ += stride_;
        v_ += stride_;
        return rows;
    }

private:
    const uint8_t* u_;
    const uint8_t* v_;
    ptrdiff_t stride_;
    uint8x16_t above_;
};

// The diagonal phase works in 16-bit lanes, a q register per block's row,
// so the pair is the two blocks' predictions side by side.
class DiagonalPair {
public:
    DiagonalPair(const uint8_t* u, const uint8_t* v, ptrdiff_t stride)
        : u_(u, stride), v_(v, stride) {}
    uint8x16_t Next() { return vcombine_u8(u_.Next(), v_.Next()); }

private:
    Diagonal u_;
    Diagonal v_;
};

template <typename Pair>
void PredictPair(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
                 ptrdiff_t stride) {
    Pair prediction(src_u, src_v, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        const uint8x16_t rows = prediction.Next();
        vst1_u8(dst_u, vget_low_u8(rows));
        vst1_u8(dst_v, vget_high_u8(rows));
        dst_u += stride;
        dst_v += stride;
    }
}

template <typename Pair>
void PredictAndAddPair(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                       const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v,
                       ptrdiff_t stride) {
    Pair prediction(src_u, src_v, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        const uint8x16_t rows = prediction.Next();
        vst1_u8(dst_u, AddResidual(vget_low_u8(rows), residual_u));
        vst1_u8(dst_v, AddResidual(vget_high_u8(rows), residual_v));
        dst_u += stride;
        dst_v += stride;
        residual_u += kChromaResidualStride;
        residual_v += kChromaResidualStride;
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

void McAdd16Neon(McAdd16Fn add16[2][2]) {
    add16[0][0] = AddByQuarters<Predict<PlainCopy>, PredictAndAdd<PlainCopy>>;
    add16[0][1] = AddByQuarters<Predict<Horizontal>, PredictAndAdd<Horizontal>>;
    add16[1][0] = AddByQuarters<Predict<Vertical>, PredictAndAdd<Vertical>>;
    add16[1][1] = AddByQuarters<Predict<Diagonal>, PredictAndAdd<Diagonal>>;
}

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

void McChromaPutNeon(McPutPairFn put[2][2]) {
    put[0][0] = PredictPair<PlainPair>;
    put[0][1] = PredictPair<HorizontalPair>;
    put[1][0] = PredictPair<VerticalPair>;
    put[1][1] = PredictPair<DiagonalPair>;
}
void McChromaAddNeon(McAddPairFn add[2][2]) {
    add[0][0] = PredictAndAddPair<PlainPair>;
    add[0][1] = PredictAndAddPair<HorizontalPair>;
    add[1][0] = PredictAndAddPair<VerticalPair>;
    add[1][1] = PredictAndAddPair<DiagonalPair>;
}

void McCopy16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r)
        vst1q_u8(dst + r * stride, vld1q_u8(src + r * stride));
}
void McCopy8Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<PlainCopy>(src, dst, stride);
}
