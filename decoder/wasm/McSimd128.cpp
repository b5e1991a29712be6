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

class Vertical {
public:
    Vertical(const uint8_t* src, ptrdiff_t stride)
        : s_(src + stride), stride_(stride), above_(Load8(src)) {}
    v128_t Next() {
        const v128_t below = Load8(s_);
        const v128_t row = wasm_u8x16_avgr(above_, below);
        above_ = below;
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
    v128_t above_;
};

class Diagonal {
public:
    Diagonal(const uint8_t* src, ptrdiff_t stride)
        : s_(src + stride), stride_(stride), above_(PairSums8(src)) {}
    v128_t Next() {
        const v128_t below = PairSums8(s_);
        const v128_t row = RoundQuarter(above_, below);
        above_ = below;
        s_ += stride_;
        return row;
    }

private:
    const uint8_t* s_;
    ptrdiff_t stride_;
    v128_t above_;
};

// Prediction plus residual as a wrapping 16-bit sum, saturated by the lane
// test: 0..255 stays, 256..4095 gives 255, every other pattern (negative
// sums, 4096 and more) gives 0.
inline v128_t AddResidual(v128_t prediction, const int16_t* residual) {
    const v128_t sum = wasm_i16x8_add(wasm_v128_load(residual), wasm_u16x8_extend_low_u8x16(prediction));
    const v128_t clipped = wasm_u16x8_min(sum, wasm_i16x8_splat(255));
    const v128_t small = wasm_u16x8_lt(sum, wasm_i16x8_splat(4096));
    const v128_t kept = wasm_v128_and(clipped, small);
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
    dsp->copy16 = Copy16;
    dsp->copy8 = Predict<PlainCopy>;
}
