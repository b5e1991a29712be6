// WebAssembly SIMD128 versions of the 8x8 motion-compensation kernels, the
// 16x16 predictions and the block copies of skipped macroblocks.
//
// wasm_u8x16_avgr gives (a + b + 1) >> 1 without overflow, the two-sample
// phases in one instruction. The diagonal phase sums pairs in 16-bit lanes
// and rounds (sum + 2) >> 2 there. An 8-sample row is one 64-bit load and
// store, a 16-sample row one 128-bit load and store; WebAssembly memory has
// no alignment requirement, so any source column and any stride work.
#include "decoder/wasm/McSimd128.h"

#include <wasm_simd128.h>

namespace {

constexpr int kBlockSize = 8;

inline v128_t Load8(const uint8_t* p) { return wasm_v128_load64_zero(p); }
inline void Store8(uint8_t* p, v128_t v) { wasm_v128_store64_lane(p, v, 0); }

// The pair sums a[i] + a[i + 1] of a row's first eight samples, in 16-bit
// lanes.
inline v128_t PairSums8(const uint8_t* s) {
    return wasm_i16x8_add(wasm_u16x8_load8x8(s), wasm_u16x8_load8x8(s + 1));
}

// (a + b + 2) >> 2 of two rows of pair sums, narrowed to bytes (low half).
inline v128_t RoundQuarter(v128_t above, v128_t below) {
    const v128_t sum = wasm_i16x8_add(wasm_i16x8_add(above, below), wasm_i16x8_splat(2));
    const v128_t q = wasm_u16x8_shr(sum, 2);
    return wasm_u8x16_narrow_i16x8(q, q);
}

// Each prediction hands out the block's rows in order, in the low 8 bytes.
// The vertical and diagonal phases keep the row below (or its pair sums)
// for the next row, so every source row is loaded once.
class PlainCopy {
public:
    PlainCopy(const uint8_t* src, ptrdiff_t stride) : s_(src), stride_(stride) {}
    v128_t Next() {
        const v128_t row = Load8(s_);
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
    v128_t Next() {
        const v128_t row = wasm_u8x16_avgr(Load8(s_), Load8(s_ + 1));
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
};

// The phases that also read the row below keep it, or its pair sums, for
// the next row: `Taps::Load` takes what a row contributes, `Taps::Row`
// makes an output row from that of the row and of the one below.
template <typename Taps>
class WithRowBelow {
public:
    WithRowBelow(const uint8_t* src, ptrdiff_t stride)
        : s_(src + stride), stride_(stride), above_(Taps::Load(src)) {}
    v128_t Next() {
        const v128_t below = Taps::Load(s_);
        const v128_t row = Taps::Row(above_, below);
        above_ = below;
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
    v128_t above_;
};

struct VerticalTaps {
    static v128_t Load(const uint8_t* s) { return Load8(s); }
    static v128_t Row(v128_t above, v128_t below) { return wasm_u8x16_avgr(above, below); }
};
struct DiagonalTaps {
    static v128_t Load(const uint8_t* s) { return PairSums8(s); }
    static v128_t Row(v128_t above, v128_t below) { return RoundQuarter(above, below); }
};
using Vertical = WithRowBelow<VerticalTaps>;
using Diagonal = WithRowBelow<DiagonalTaps>;

// Prediction plus residual as a wrapping 16-bit sum, saturated by the lane
// test: 0..255 stays, 256..4095 gives 255, every other pattern (negative
// sums, 4096 and more) gives 0.
inline v128_t Saturate16(v128_t sum) {
    const v128_t clipped = wasm_u16x8_min(sum, wasm_i16x8_splat(255));
    return wasm_v128_and(clipped, wasm_u16x8_lt(sum, wasm_i16x8_splat(4096)));
}

inline v128_t AddResidual(v128_t prediction, const int16_t* residual) {
    const v128_t kept = Saturate16(
        wasm_i16x8_add(wasm_v128_load(residual), wasm_u16x8_extend_low_u8x16(prediction)));
    return wasm_u8x16_narrow_i16x8(kept, kept);
}

template <typename Prediction>
void Predict(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        Store8(dst, prediction.Next());
        dst += stride;
    }
}

template <typename Prediction>
void PredictAndAdd(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   ptrdiff_t residual_stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        Store8(dst, AddResidual(prediction.Next(), residual));
        dst += stride;
        residual += residual_stride;
    }
}

// The chroma pairs: each row of U and V from its own prediction, U in the
// low 8 bytes of a vector and V in the high 8, so that the residual's
// saturation runs once for both.
template <typename Prediction>
class PairOf {
public:
    PairOf(const uint8_t* u, const uint8_t* v, ptrdiff_t stride) : u_(u, stride), v_(v, stride) {}
    v128_t Next() { return wasm_i64x2_shuffle(u_.Next(), v_.Next(), 0, 2); }

private:
    Prediction u_;
    Prediction v_;
};

template <typename Prediction>
void PredictPair(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
                 ptrdiff_t stride) {
    Prediction u(src_u, stride);
    Prediction v(src_v, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        Store8(dst_u, u.Next());
        Store8(dst_v, v.Next());
        dst_u += stride;
        dst_v += stride;
    }
}

// Prediction plus residual of rows r of U (low 8 bytes of `rows`) and V
// (high 8), saturated as in AddResidual; U in the low 8 bytes of the result.
inline v128_t AddResidualPair(v128_t rows, const int16_t* residual_u, const int16_t* residual_v) {
    const v128_t su = wasm_i16x8_add(wasm_v128_load(residual_u), wasm_u16x8_extend_low_u8x16(rows));
    const v128_t sv =
        wasm_i16x8_add(wasm_v128_load(residual_v), wasm_u16x8_extend_high_u8x16(rows));
    return wasm_u8x16_narrow_i16x8(Saturate16(su), Saturate16(sv));
}

template <typename Prediction>
void PredictAndAddPair(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                       const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v,
                       ptrdiff_t stride) {
    PairOf<Prediction> prediction(src_u, src_v, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        const v128_t rows = AddResidualPair(prediction.Next(), residual_u, residual_v);
        wasm_v128_store64_lane(dst_u, rows, 0);
        wasm_v128_store64_lane(dst_v, rows, 1);
        dst_u += stride;
        dst_v += stride;
        residual_u += kChromaResidualStride;
        residual_v += kChromaResidualStride;
    }
}

// The 16x16 predictions have a row of 16 per vector.

void Horizontal16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r) {
        wasm_v128_store(dst, wasm_u8x16_avgr(wasm_v128_load(src), wasm_v128_load(src + 1)));
        src += stride;
        dst += stride;
    }
}

// Each row is loaded once: the row below serves the next output row too.
void Vertical16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    v128_t above = wasm_v128_load(src);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const v128_t below = wasm_v128_load(src);
        wasm_v128_store(dst, wasm_u8x16_avgr(above, below));
        above = below;
        dst += stride;
    }
}

// Pair sums of a row of 16, as its low and high eight.
struct PairSums16 {
    explicit PairSums16(const uint8_t* s) : low(PairSums8(s)), high(PairSums8(s + 8)) {}
    v128_t low, high;
};

void Diagonal16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    PairSums16 top(src);
    const v128_t two = wasm_i16x8_splat(2);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const PairSums16 bottom(src);
        const v128_t low = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(top.low, bottom.low), two), 2);
        const v128_t high =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(top.high, bottom.high), two), 2);
        wasm_v128_store(dst, wasm_u8x16_narrow_i16x8(low, high));
        top = bottom;
        dst += stride;
    }
}

// Rows of 16 predictions as bytes, for the 16x16 prediction with residual.
struct Plain16 {
    static v128_t Row(const uint8_t* s, ptrdiff_t) { return wasm_v128_load(s); }
};
struct Horizontal16Row {
    static v128_t Row(const uint8_t* s, ptrdiff_t) {
        return wasm_u8x16_avgr(wasm_v128_load(s), wasm_v128_load(s + 1));
    }
};
struct Vertical16Row {
    static v128_t Row(const uint8_t* s, ptrdiff_t stride) {
        return wasm_u8x16_avgr(wasm_v128_load(s), wasm_v128_load(s + stride));
    }
};
struct Diagonal16Row {
    static v128_t Row(const uint8_t* s, ptrdiff_t stride) {
        const PairSums16 top(s);
        const PairSums16 bottom(s + stride);
        const v128_t two = wasm_i16x8_splat(2);
        const v128_t low =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(top.low, bottom.low), two), 2);
        const v128_t high =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(top.high, bottom.high), two), 2);
        return wasm_u8x16_narrow_i16x8(low, high);
    }
};

// All ones where `bit` of the coded quarters is set: the residual of a
// quarter not coded is masked to zero, and prediction plus zero is the
// prediction.
inline v128_t QuarterMask(unsigned coded, unsigned bit) {
    return wasm_i16x8_splat(static_cast<int16_t>((coded & bit) ? -1 : 0));
}

template <typename Prediction>
void PredictAndAdd16(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                     unsigned coded) {
    for (int half = 0; half < 2; ++half) {
        const v128_t left = QuarterMask(coded, half ? 2u : 8u);
        const v128_t right = QuarterMask(coded, half ? 1u : 4u);
        for (int r = 0; r < kBlockSize; ++r) {
            const v128_t p = Prediction::Row(src, stride);
            const v128_t rl = wasm_v128_and(left, wasm_v128_load(residual));
            const v128_t rr = wasm_v128_and(right, wasm_v128_load(residual + 8));
            const v128_t sl = Saturate16(wasm_i16x8_add(rl, wasm_u16x8_extend_low_u8x16(p)));
            const v128_t sr = Saturate16(wasm_i16x8_add(rr, wasm_u16x8_extend_high_u8x16(p)));
            wasm_v128_store(dst, wasm_u8x16_narrow_i16x8(sl, sr));
            src += stride;
            dst += stride;
            residual += kLumaResidualStride;
        }
    }
}

void Copy16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r)
        wasm_v128_store(dst + r * stride, wasm_v128_load(src + r * stride));
}

}  // namespace

void McDspInitSimd128(McDsp_t* dsp) {
    dsp->put[0][0] = Predict<PlainCopy>;
    dsp->put[0][1] = Predict<Horizontal>;
    dsp->put[1][0] = Predict<Vertical>;
    dsp->put[1][1] = Predict<Diagonal>;
    dsp->add[0][0] = PredictAndAdd<PlainCopy>;
    dsp->add[0][1] = PredictAndAdd<Horizontal>;
    dsp->add[1][0] = PredictAndAdd<Vertical>;
    dsp->add[1][1] = PredictAndAdd<Diagonal>;
    dsp->put16[0][0] = Copy16;
    dsp->put16[0][1] = Horizontal16;
    dsp->put16[1][0] = Vertical16;
    dsp->put16[1][1] = Diagonal16;
    dsp->add16[0][0] = PredictAndAdd16<Plain16>;
    dsp->add16[0][1] = PredictAndAdd16<Horizontal16Row>;
    dsp->add16[1][0] = PredictAndAdd16<Vertical16Row>;
    dsp->add16[1][1] = PredictAndAdd16<Diagonal16Row>;
    dsp->copy16 = Copy16;
    dsp->copy8 = Predict<PlainCopy>;
    dsp->chroma_put[0][0] = PredictPair<PlainCopy>;
    dsp->chroma_put[0][1] = PredictPair<Horizontal>;
    dsp->chroma_put[1][0] = PredictPair<Vertical>;
    dsp->chroma_put[1][1] = PredictPair<Diagonal>;
    dsp->chroma_add[0][0] = PredictAndAddPair<PlainCopy>;
    dsp->chroma_add[0][1] = PredictAndAddPair<Horizontal>;
    dsp->chroma_add[1][0] = PredictAndAddPair<Vertical>;
    dsp->chroma_add[1][1] = PredictAndAddPair<Diagonal>;
}
