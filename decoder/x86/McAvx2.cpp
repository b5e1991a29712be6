// Motion compensation with AVX2: the four-tap (diagonal) phase with and
// without residual, and the other phases with residual, two rows per vector
// in 16-bit lanes, one per 128-bit half; the 16x16 diagonal prediction, one
// row per vector.
//
// In the diagonal phase each row's horizontal pair sums s[j] + s[j + 1] are
// formed once and serve the output row above and the one below; the vector
// of rows r and r + 1 and the one of rows r + 1 and r + 2 differ by one
// half, which one lane permute supplies. The rounding and the saturation
// are those of McSse2.cpp: pavgb for two taps, (four samples + 2) >> 2, and
// prediction plus residual as a 16-bit sum cleared at 4096 and more before
// packuswb. No kernel reads past row 8 or column 8 of its source, as the
// contract allows.
#include <immintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

using W = __m256i;

// Eight bytes from each of the rows at `s` and `s + stride`.
inline __m128i LoadTwoRows(const uint8_t* s, ptrdiff_t stride) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(s + stride)));
}

// Eight samples of the rows at `s` and `s + stride`, as 16-bit values.
inline W WidenTwoRows(const uint8_t* s, ptrdiff_t stride) {
    return _mm256_cvtepu8_epi16(LoadTwoRows(s, stride));
}

// Pair sums of rows r (low half) and r + 1 (high half), `s` at row r.
inline W PairSumsTwoRows(const uint8_t* s, ptrdiff_t stride) {
    return _mm256_add_epi16(WidenTwoRows(s, stride), WidenTwoRows(s + 1, stride));
}

// Pair sums of the one row at `s`, in the low half.
inline W PairSumsOneRow(const uint8_t* s) {
    const __m128i a = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)));
    const __m128i b = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 1)));
    return _mm256_castsi128_si256(_mm_add_epi16(a, b));
}

// The predictions of output rows r and r + 1 (16-bit, one per half) from
// the pair sums of rows r, r + 1 (`upper`) and of r + 2 in the low half of
// `lower`.
inline W DiagonalTwoRows(W upper, W lower) {
    const W next = _mm256_permute2x128_si256(upper, lower, 0x21);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(upper, next), _mm256_set1_epi16(2)),
                             2);
}

// The low eight bytes of each half, to rows `dst` and `dst + stride`.
inline void StoreTwoRows(W bytes, uint8_t* dst, ptrdiff_t stride) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + stride), _mm256_extracti128_si256(bytes, 1));
}

// Prediction plus residual rows r and r + 1, saturated by the 16-bit pattern
// rule, as bytes in the low eight of each half.
inline W AddSaturate(W prediction, const int16_t* residual, ptrdiff_t residual_stride) {
    const W r = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(residual))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual + residual_stride)), 1);
    const W sum = _mm256_add_epi16(prediction, r);
    const W large = _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(4095));
    return _mm256_packus_epi16(_mm256_andnot_si256(large, sum), sum);
}

// The predictions of the eight output rows, two at a time, to `emit`
// (row pair index, 16-bit predictions).
template <typename Emit>
inline void Diagonal(const uint8_t* src, ptrdiff_t stride, Emit emit) {
    W upper = PairSumsTwoRows(src, stride);
    for (int pair = 0; pair < 3; ++pair) {
        src += 2 * stride;
        const W lower = PairSumsTwoRows(src, stride);
        emit(pair, DiagonalTwoRows(upper, lower));
        upper = lower;
    }
    emit(3, DiagonalTwoRows(upper, PairSumsOneRow(src + 2 * stride)));
}

// The predictions of rows r and r + 1 as bytes (row r in the low eight) for
// the two-tap phases and the plain copy; pavgb's (a + b + 1) >> 1 is their
// rounding.
struct PlainTwoRows {
    static __m128i Rows(const uint8_t* s, ptrdiff_t stride) { return LoadTwoRows(s, stride); }
};
struct HorizontalTwoRows {
    static __m128i Rows(const uint8_t* s, ptrdiff_t stride) {
        return _mm_avg_epu8(LoadTwoRows(s, stride), LoadTwoRows(s + 1, stride));
    }
};
struct VerticalTwoRows {
    static __m128i Rows(const uint8_t* s, ptrdiff_t stride) {
        return _mm_avg_epu8(LoadTwoRows(s, stride), LoadTwoRows(s + stride, stride));
    }
};

template <typename Prediction>
void AddAvx2(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
             ptrdiff_t residual_stride) {
    for (int pair = 0; pair < 4; ++pair) {
        const W p = _mm256_cvtepu8_epi16(Prediction::Rows(src, stride));
        StoreTwoRows(AddSaturate(p, residual, residual_stride), dst, stride);
        src += 2 * stride;
        dst += 2 * stride;
        residual += 2 * residual_stride;
    }
}

// Pair sums of a row of 16 samples, in 16-bit lanes.
inline W PairSumsRow16(const uint8_t* s) {
    return _mm256_add_epi16(
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
        _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1))));
}

// The 16x16 diagonal prediction, one row per vector.
void PutDiagonal16Avx2(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    W top = PairSumsRow16(src);
    for (int r = 0; r < 16; ++r) {
        src += stride;
        const W bottom = PairSumsRow16(src);
        const W p = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(top, bottom), _mm256_set1_epi16(2)), 2);
        // packuswb works per half: its quadwords 0 and 2 hold the row.
        const W bytes =
            _mm256_permute4x64_epi64(_mm256_packus_epi16(p, p), _MM_SHUFFLE(0, 0, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
        top = bottom;
        dst += stride;
    }
}

// The 16x16 predictions with residual: a row of 16 per vector in 16-bit
// lanes, the residual of a quarter not coded masked to zero.
struct Plain16 {
    static __m128i Row(const uint8_t* s, ptrdiff_t) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    }
};
struct Horizontal16 {
    static __m128i Row(const uint8_t* s, ptrdiff_t) {
        return _mm_avg_epu8(Plain16::Row(s, 0), Plain16::Row(s + 1, 0));
    }
};
struct Vertical16 {
    static __m128i Row(const uint8_t* s, ptrdiff_t stride) {
        return _mm_avg_epu8(Plain16::Row(s, 0), Plain16::Row(s + stride, 0));
    }
};
template <typename Bytes>
struct Widened16 {
    Widened16(const uint8_t* src, ptrdiff_t row_stride) : s(src), stride(row_stride) {}
    W Next() {
        const W p = _mm256_cvtepu8_epi16(Bytes::Row(s, stride));
        s += stride;
        return p;
    }
    const uint8_t* s;
    ptrdiff_t stride;
};
struct Diagonal16Rows {
    Diagonal16Rows(const uint8_t* src, ptrdiff_t row_stride)
        : s(src + row_stride), stride(row_stride), top(PairSumsRow16(src)) {}
    W Next() {
        const W bottom = PairSumsRow16(s);
        const W p = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(top, bottom), _mm256_set1_epi16(2)), 2);
        top = bottom;
        s += stride;
        return p;
    }
    const uint8_t* s;
    ptrdiff_t stride;
    W top;
};

// All ones in the left eight lanes when `left` of the coded quarters is set,
// in the right eight when `right` is.
inline W QuarterMasks(unsigned coded, unsigned left, unsigned right) {
    return _mm256_setr_epi64x((coded & left) ? -1 : 0, (coded & left) ? -1 : 0,
                              (coded & right) ? -1 : 0, (coded & right) ? -1 : 0);
}

template <typename Rows>
void Add16Avx2(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
               unsigned coded) {
    Rows rows(src, stride);
    for (int half = 0; half < 2; ++half) {
        const W mask = half ? QuarterMasks(coded, 2u, 1u) : QuarterMasks(coded, 8u, 4u);
        for (int r = 0; r < 8; ++r) {
            const W res = _mm256_and_si256(
                mask, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(residual)));
            const W sum = _mm256_add_epi16(rows.Next(), res);
            const W large = _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(4095));
            const W cleared = _mm256_andnot_si256(large, sum);
            // packuswb works per half: its quadwords 0 and 2 hold the row.
            const W bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(cleared, cleared),
                                                     _MM_SHUFFLE(0, 0, 2, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
            dst += stride;
            residual += kLumaResidualStride;
        }
    }
}

void PutDiagonalAvx2(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Diagonal(src, stride, [=](int pair, W p) {
        StoreTwoRows(_mm256_packus_epi16(p, p), dst + 2 * pair * stride, stride);
    });
}

void AddDiagonalAvx2(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                     ptrdiff_t residual_stride) {
    Diagonal(src, stride, [=](int pair, W p) {
        StoreTwoRows(AddSaturate(p, residual + 2 * pair * residual_stride, residual_stride),
                     dst + 2 * pair * stride, stride);
    });
}

// The chroma pairs: row r of U in the low half of a vector, row r of V in
// the high half, 16-bit lanes.
inline __m128i LoadPair(const uint8_t* u, const uint8_t* v) {
    const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(v)));
}
inline W PairSumsPair(const uint8_t* u, const uint8_t* v) {
    return _mm256_add_epi16(_mm256_cvtepu8_epi16(LoadPair(u, v)),
                            _mm256_cvtepu8_epi16(LoadPair(u + 1, v + 1)));
}
// Prediction plus residual, saturated, as bytes in the low eight of each
// half.
inline W AddSaturatePair(W prediction, const int16_t* residual_u, const int16_t* residual_v) {
    const W r = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(residual_u))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual_v)), 1);
    const W sum = _mm256_add_epi16(prediction, r);
    const W large = _mm256_cmpgt_epi16(sum, _mm256_set1_epi16(4095));
    return _mm256_packus_epi16(_mm256_andnot_si256(large, sum), sum);
}
inline W RoundQuarter(W top, W bottom) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(top, bottom), _mm256_set1_epi16(2)),
                             2);
}

// The diagonal predictions of the eight rows of U and V, one row of each per
// step, to `emit` (row, 16-bit predictions).
template <typename Emit>
inline void DiagonalPair(const uint8_t* src_u, const uint8_t* src_v, ptrdiff_t stride, Emit emit) {
    W top = PairSumsPair(src_u, src_v);
    for (int r = 0; r < 8; ++r) {
        src_u += stride;
        src_v += stride;
        const W bottom = PairSumsPair(src_u, src_v);
        emit(r, RoundQuarter(top, bottom));
        top = bottom;
    }
}

void PutDiagonalPairAvx2(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
                         ptrdiff_t stride) {
    DiagonalPair(src_u, src_v, stride, [=](int r, W p) {
        const W bytes = _mm256_packus_epi16(p, p);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_u + r * stride),
                         _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_v + r * stride),
                         _mm256_extracti128_si256(bytes, 1));
    });
}

void AddDiagonalPairAvx2(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                         const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v,
                         ptrdiff_t stride) {
    DiagonalPair(src_u, src_v, stride, [=](int r, W p) {
        const W bytes = AddSaturatePair(p, residual_u + r * kChromaResidualStride,
                                        residual_v + r * kChromaResidualStride);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_u + r * stride),
                         _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst_v + r * stride),
                         _mm256_extracti128_si256(bytes, 1));
    });
}

// The sides of a reference plane's rows: each side one broadcast of the edge
// sample and one store.
void FillSides16Avx2(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    for (ptrdiff_t y = 0; y < height; ++y, origin += stride) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(origin - 16),
                         _mm_set1_epi8(static_cast<char>(origin[0])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(origin + width),
                         _mm_set1_epi8(static_cast<char>(origin[width - 1])));
    }
}
void FillSides8Avx2(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    for (ptrdiff_t y = 0; y < height; ++y, origin += stride) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(origin - 8),
                         _mm_set1_epi8(static_cast<char>(origin[0])));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(origin + width),
                         _mm_set1_epi8(static_cast<char>(origin[width - 1])));
    }
}

}  // namespace

void McDspInitAvx2(McDsp_t* dsp) {
    dsp->put[1][1] = PutDiagonalAvx2;
    dsp->add[0][0] = AddAvx2<PlainTwoRows>;
    dsp->add[0][1] = AddAvx2<HorizontalTwoRows>;
    dsp->add[1][0] = AddAvx2<VerticalTwoRows>;
    dsp->add[1][1] = AddDiagonalAvx2;
    dsp->put16[1][1] = PutDiagonal16Avx2;
    dsp->add16[0][0] = Add16Avx2<Widened16<Plain16>>;
    dsp->add16[0][1] = Add16Avx2<Widened16<Horizontal16>>;
    dsp->add16[1][0] = Add16Avx2<Widened16<Vertical16>>;
    dsp->add16[1][1] = Add16Avx2<Diagonal16Rows>;
    dsp->chroma_put[1][1] = PutDiagonalPairAvx2;
    dsp->chroma_add[1][1] = AddDiagonalPairAvx2;
    dsp->fill_sides16 = FillSides16Avx2;
    dsp->fill_sides8 = FillSides8Avx2;
}
