// Motion compensation with SSE2: one 8-sample row per 64-bit lane.
//
// The two-tap averages are pavgb, whose (a + b + 1) >> 1 is the kernels'
// rounding exactly. The four-tap average needs the sum of four samples, so
// it runs in 16-bit lanes, reusing each row's horizontal pair sums for the
// row above it. With residual, prediction plus residual is a 16-bit sum (it
// wraps as the reference's does), saturated by packuswb after the sums of
// 4096 and more have been cleared: packuswb alone gives 0 for negative sums
// and 255 for 256..32767, so clearing the large ones first leaves exactly
// the rule 0..255 as is, 256..4095 to 255, everything else 0.
#include <emmintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

constexpr int kRows = 8;

inline __m128i LoadRow(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline void StoreRow(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Widen(__m128i bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

// The eight predictions of one row as bytes in the low half.
struct PlainCopy {
    static __m128i Row(const uint8_t* s, ptrdiff_t) { return LoadRow(s); }
};
struct Horizontal {
    static __m128i Row(const uint8_t* s, ptrdiff_t) {
        return _mm_avg_epu8(LoadRow(s), LoadRow(s + 1));
    }
};
struct Vertical {
    static __m128i Row(const uint8_t* s, ptrdiff_t stride) {
        return _mm_avg_epu8(LoadRow(s), LoadRow(s + stride));
    }
};

// s[j] + s[j + 1] of one row, in 16-bit lanes.
inline __m128i PairSums(const uint8_t* s) {
    return _mm_add_epi16(Widen(LoadRow(s)), Widen(LoadRow(s + 1)));
}

// (pairs of row r + pairs of row r + 1 + 2) >> 2, still in 16-bit lanes.
inline __m128i DiagonalRow(__m128i top, __m128i bottom) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, bottom), _mm_set1_epi16(2)), 2);
}

// Prediction plus residual, saturated by the 16-bit pattern rule.
inline __m128i AddSaturate(__m128i prediction16, const int16_t* residual) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual));
    const __m128i sum = _mm_add_epi16(prediction16, r);
    const __m128i large = _mm_cmpgt_epi16(sum, _mm_set1_epi16(4095));
    return _mm_packus_epi16(_mm_andnot_si128(large, sum), sum);
}

template <typename Prediction>
void Put(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < kRows; ++r) {
        StoreRow(dst, Prediction::Row(src, stride));
        src += stride;
        dst += stride;
    }
}

template <typename Prediction>
void Add(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
         ptrdiff_t residual_stride) {
    for (int r = 0; r < kRows; ++r) {
        StoreRow(dst, AddSaturate(Widen(Prediction::Row(src, stride)), residual));
        src += stride;
        dst += stride;
        residual += residual_stride;
    }
}

void PutDiagonal(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    __m128i top = PairSums(src);
    for (int r = 0; r < kRows; ++r) {
        src += stride;
        const __m128i bottom = PairSums(src);
        const __m128i p = DiagonalRow(top, bottom);
        StoreRow(dst, _mm_packus_epi16(p, p));
        top = bottom;
        dst += stride;
    }
}

void AddDiagonal(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                 ptrdiff_t residual_stride) {
    __m128i top = PairSums(src);
    for (int r = 0; r < kRows; ++r) {
        src += stride;
        const __m128i bottom = PairSums(src);
        StoreRow(dst, AddSaturate(DiagonalRow(top, bottom), residual));
        top = bottom;
        dst += stride;
        residual += residual_stride;
    }
}

// The 16x16 predictions, a row of 16 samples per vector (the plain one is
// the block copy).
inline __m128i LoadRow16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StoreRow16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}


void PutHorizontal16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r) {
        StoreRow16(dst, _mm_avg_epu8(LoadRow16(src), LoadRow16(src + 1)));
        src += stride;
        dst += stride;
    }
}

// Each row is loaded once: the row below serves the next output row too.
void PutVertical16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    __m128i above = LoadRow16(src);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const __m128i below = LoadRow16(src);
        StoreRow16(dst, _mm_avg_epu8(above, below));
        above = below;
        dst += stride;
    }
}

// Pair sums of a row of 16, as its low and high eight in 16-bit lanes.
struct PairSums16 {
    explicit PairSums16(const uint8_t* s) {
        const __m128i a = LoadRow16(s);
        const __m128i b = LoadRow16(s + 1);
        const __m128i zero = _mm_setzero_si128();
        low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    }
    __m128i low, high;
};

void PutDiagonal16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    PairSums16 top(src);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const PairSums16 bottom(src);
        StoreRow16(dst, _mm_packus_epi16(DiagonalRow(top.low, bottom.low),
                                         DiagonalRow(top.high, bottom.high)));
        top = bottom;
        dst += stride;
    }
}

void Copy16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < 16; ++r) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r * stride));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + r * stride), v);
    }
}

void Copy8(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    for (int r = 0; r < kRows; ++r)
        StoreRow(dst + r * stride, LoadRow(src + r * stride));
}

}  // namespace

void McDspInitSse2(McDsp_t* dsp) {
    dsp->put[0][0] = Put<PlainCopy>;
    dsp->put[0][1] = Put<Horizontal>;
    dsp->put[1][0] = Put<Vertical>;
    dsp->put[1][1] = PutDiagonal;
    dsp->add[0][0] = Add<PlainCopy>;
    dsp->add[0][1] = Add<Horizontal>;
    dsp->add[1][0] = Add<Vertical>;
    dsp->add[1][1] = AddDiagonal;
    dsp->put16[0][0] = Copy16;
    dsp->put16[0][1] = PutHorizontal16;
    dsp->put16[1][0] = PutVertical16;
    dsp->put16[1][1] = PutDiagonal16;
    dsp->copy16 = Copy16;
    dsp->copy8 = Copy8;
}
