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

#include "decoder/McQuarters.h"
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

// Two 16-bit sums saturated by the same rule, the first as the low eight
// bytes.
inline __m128i SaturateTwo(__m128i a, __m128i b) {
    const __m128i limit = _mm_set1_epi16(4095);
    return _mm_packus_epi16(_mm_andnot_si128(_mm_cmpgt_epi16(a, limit), a),
                            _mm_andnot_si128(_mm_cmpgt_epi16(b, limit), b));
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

// The chroma pairs: row r of U in the low half of a vector, row r of V in
// the high half, so each operation serves both blocks.
inline __m128i LoadPair(const uint8_t* u, const uint8_t* v) {
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(LoadRow(u)), reinterpret_cast<const double*>(v)));
}
inline void StorePair(uint8_t* u, uint8_t* v, __m128i rows) {
    StoreRow(u, rows);
    _mm_storeh_pd(reinterpret_cast<double*>(v), _mm_castsi128_pd(rows));
}

// Rows r of U and V as bytes, for the plain copy and the two-tap phases.
struct PlainPair {
    static __m128i Rows(const uint8_t* u, const uint8_t* v, ptrdiff_t) { return LoadPair(u, v); }
};
struct HorizontalPair {
    static __m128i Rows(const uint8_t* u, const uint8_t* v, ptrdiff_t) {
        return _mm_avg_epu8(LoadPair(u, v), LoadPair(u + 1, v + 1));
    }
};
struct VerticalPair {
    static __m128i Rows(const uint8_t* u, const uint8_t* v, ptrdiff_t stride) {
        return _mm_avg_epu8(LoadPair(u, v), LoadPair(u + stride, v + stride));
    }
};

// Prediction plus residual of rows r of U and V (16-bit, one vector each),
// saturated, U in the low half.
inline __m128i AddSaturatePair(__m128i u16, __m128i v16, const int16_t* residual_u,
                               const int16_t* residual_v) {
    return SaturateTwo(
        _mm_add_epi16(u16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual_u))),
        _mm_add_epi16(v16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual_v))));
}

template <typename Prediction>
void PutPair(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
             ptrdiff_t stride) {
    for (int r = 0; r < kRows; ++r) {
        StorePair(dst_u, dst_v, Prediction::Rows(src_u, src_v, stride));
        src_u += stride;
        src_v += stride;
        dst_u += stride;
        dst_v += stride;
    }
}

template <typename Prediction>
void AddPair(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
             const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v, ptrdiff_t stride) {
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < kRows; ++r) {
        const __m128i p = Prediction::Rows(src_u, src_v, stride);
        StorePair(dst_u, dst_v,
                  AddSaturatePair(_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero),
                                  residual_u, residual_v));
        src_u += stride;
        src_v += stride;
        dst_u += stride;
        dst_v += stride;
        residual_u += kChromaResidualStride;
        residual_v += kChromaResidualStride;
    }
}

// The diagonal predictions of rows r of U and V (16-bit), row by row, to
// `emit` (row, U, V).
template <typename Emit>
void DiagonalPair(const uint8_t* src_u, const uint8_t* src_v, ptrdiff_t stride, Emit emit) {
    __m128i top_u = PairSums(src_u);
    __m128i top_v = PairSums(src_v);
    for (int r = 0; r < kRows; ++r) {
        src_u += stride;
        src_v += stride;
        const __m128i bottom_u = PairSums(src_u);
        const __m128i bottom_v = PairSums(src_v);
        emit(r, DiagonalRow(top_u, bottom_u), DiagonalRow(top_v, bottom_v));
        top_u = bottom_u;
        top_v = bottom_v;
    }
}

void PutDiagonalPair(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
                     ptrdiff_t stride) {
    DiagonalPair(src_u, src_v, stride, [=](int r, __m128i u, __m128i v) {
        StorePair(dst_u + r * stride, dst_v + r * stride, _mm_packus_epi16(u, v));
    });
}

void AddDiagonalPair(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                     const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v, ptrdiff_t stride) {
    DiagonalPair(src_u, src_v, stride, [=](int r, __m128i u, __m128i v) {
        StorePair(dst_u + r * stride, dst_v + r * stride,
                  AddSaturatePair(u, v, residual_u + r * kChromaResidualStride,
                                  residual_v + r * kChromaResidualStride));
    });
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
    dsp->add16[0][0] = AddByQuarters<Put<PlainCopy>, Add<PlainCopy>>;
    dsp->add16[0][1] = AddByQuarters<Put<Horizontal>, Add<Horizontal>>;
    dsp->add16[1][0] = AddByQuarters<Put<Vertical>, Add<Vertical>>;
    dsp->add16[1][1] = AddByQuarters<PutDiagonal, AddDiagonal>;
    dsp->copy16 = Copy16;
    dsp->copy8 = Copy8;
    dsp->chroma_put[0][0] = PutPair<PlainPair>;
    dsp->chroma_put[0][1] = PutPair<HorizontalPair>;
    dsp->chroma_put[1][0] = PutPair<VerticalPair>;
    dsp->chroma_put[1][1] = PutDiagonalPair;
    dsp->chroma_add[0][0] = AddPair<PlainPair>;
    dsp->chroma_add[0][1] = AddPair<HorizontalPair>;
    dsp->chroma_add[1][0] = AddPair<VerticalPair>;
    dsp->chroma_add[1][1] = AddDiagonalPair;
}
