// The inverse transform with AVX2 on 16-bit products (IdctMaddKernel.h
// gives the arithmetic and its bounds): the column pass has all eight
// columns in one vector, one per 32-bit lane, its inputs as pairs of rows in
// 16-bit halves; the row pass two rows per vector, one per 128-bit half, as
// 16-bit pairs of column-pass outputs. A block with a column output outside
// 16 bits takes the four-lane 32-bit transform of IdctSimd.h.
#include <immintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

inline __m128i MulLo(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }

}  // namespace

#include "decoder/x86/IdctSimd.h"
#include "decoder/x86/IdctMaddKernel.h"

namespace {

using W = __m256i;

struct OpsMadd256 {
    using V = __m256i;
    static V Madd(V a, int32_t c) { return _mm256_madd_epi16(a, _mm256_set1_epi32(c)); }
    static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi32(a, b); }
};

// The low 16 bits of `low`'s and `high`'s lanes, side by side.
inline W Interleave(W low, W high) {
    return _mm256_blend_epi16(low, _mm256_slli_epi32(high, 16), 0xaa);
}

inline W LoadRow(const int32_t* block, int r) {
    return _mm256_loadu_si256(reinterpret_cast<const W*>(block + 8 * r));
}

// Column pass: y[n] holds output row n, one column per lane, not narrowed.
// With kLowRows, rows 4-7 are zero.
template <bool kLowRows>
inline void ColumnPass(const int32_t* block, W y[8]) {
    const W zero = _mm256_setzero_si256();
    const W p04 = Interleave(LoadRow(block, 0), kLowRows ? zero : LoadRow(block, 4));
    const W p26 = Interleave(LoadRow(block, 2), kLowRows ? zero : LoadRow(block, 6));
    const W p13 = Interleave(LoadRow(block, 1), LoadRow(block, 3));
    const W p57 = kLowRows ? zero : Interleave(LoadRow(block, 5), LoadRow(block, 7));
    W e[4], o[4];
    ColumnSums<OpsMadd256, kLowRows>(p04, p26, p13, p57, _mm256_set1_epi32(1 << 10), e, o);
    for (int k = 0; k < 4; ++k) {
        y[k] = _mm256_srai_epi32(_mm256_add_epi32(e[k], o[k]), 11);
        y[7 - k] = _mm256_srai_epi32(_mm256_sub_epi32(e[k], o[k]), 11);
    }
}

// Column-pass rows 2j and 2j + 1 as 16-bit values, one row per half.
// Returns false when a value may have saturated (it is 32767 or -32768).
inline bool NarrowRows(const W y[8], W rows[4]) {
    for (int j = 0; j < 4; ++j)
        rows[j] = _mm256_permute4x64_epi64(_mm256_packs_epi32(y[2 * j], y[2 * j + 1]),
                                           _MM_SHUFFLE(3, 1, 2, 0));
    const W high = _mm256_max_epi16(_mm256_max_epi16(rows[0], rows[1]),
                                    _mm256_max_epi16(rows[2], rows[3]));
    const W low = _mm256_min_epi16(_mm256_min_epi16(rows[0], rows[1]),
                                   _mm256_min_epi16(rows[2], rows[3]));
    const W edge = _mm256_or_si256(_mm256_cmpeq_epi16(high, _mm256_set1_epi16(32767)),
                                   _mm256_cmpeq_epi16(low, _mm256_set1_epi16(-32768)));
    return _mm256_testz_si256(edge, edge) != 0;
}

// Row-pass constants (output k's in lane k) in both halves.
inline W RowConstants(const int32_t (&c)[4]) {
    return _mm256_setr_epi32(c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3]);
}

// Row pass on two rows of 16-bit inputs (one per half): both rows' eight
// outputs in order, as 16-bit values. Lane k of the even sum is e[k], of the
// odd sum o[k]; with kHighZero, inputs 4-7 are zero.
template <bool kHighZero>
inline W RowPair(W rows) {
    // Per half: the pairs (0, 2), (4, 6), (1, 3), (5, 7).
    const W order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1,
                                     4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const W s = _mm256_shuffle_epi8(rows, order);
    const W p02 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(0, 0, 0, 0));
    const W p13 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(2, 2, 2, 2));
    W even = _mm256_madd_epi16(p02, RowConstants(kRowEven02));
    W odd = _mm256_madd_epi16(p13, RowConstants(kRowOdd13));
    if (!kHighZero) {
        const W p46 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(1, 1, 1, 1));
        const W p57 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3));
        even = _mm256_add_epi32(even, _mm256_madd_epi16(p46, RowConstants(kRowEven46)));
        odd = _mm256_add_epi32(odd, _mm256_madd_epi16(p57, RowConstants(kRowOdd57)));
    }
    even = _mm256_add_epi32(even, _mm256_set1_epi32(1 << 17));
    const W first = _mm256_srai_epi32(_mm256_add_epi32(even, odd), 18);
    const W last = _mm256_srai_epi32(_mm256_sub_epi32(even, odd), 18);
    // last holds outputs 7, 6, 5, 4.
    return _mm256_packs_epi32(first, _mm256_shuffle_epi32(last, _MM_SHUFFLE(0, 1, 2, 3)));
}

// The two rows of a vector of 16-bit outputs, one per half.
inline void StoreResidualPair(W v, int16_t* out, ptrdiff_t stride) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + stride), _mm256_extracti128_si256(v, 1));
}

// The same clamped to samples by the 16-bit pattern rule: clear 4096 and
// more, then packuswb takes negative values to 0 and 256..4095 to 255.
inline void StoreSamplePair(W v, uint8_t* out, ptrdiff_t stride) {
    const W kept = _mm256_andnot_si256(_mm256_cmpgt_epi16(v, _mm256_set1_epi16(4095)), v);
    const W bytes = _mm256_packus_epi16(kept, kept);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + stride), _mm256_extracti128_si256(bytes, 1));
}

// The whole transform into `out` by Store, or false (nothing written) when
// the block needs the 32-bit row pass. kLowRows: rows 4-7 are zero;
// kLowColumns: columns 4-7 are zero, so their column-pass outputs are.
template <bool kLowRows, bool kLowColumns, typename Out, typename Store>
inline bool Transform(const int32_t* block, Out* out, ptrdiff_t stride, Store store) {
    W y[8], rows[4];
    ColumnPass<kLowRows>(block, y);
    if (!NarrowRows(y, rows))
        return false;
    for (int j = 0; j < 4; ++j)
        store(RowPair<kLowColumns>(rows[j]), out + 2 * j * stride, stride);
    return true;
}

// The entries of each shape: no test of the block's halves, the shape says
// which are zero.
template <bool kLowRows, bool kLowColumns>
void IdctShapeAvx2(int32_t* block, int16_t* out, ptrdiff_t stride) {
    if (!Transform<kLowRows, kLowColumns>(block, out, stride, StoreResidualPair))
        IdctShape<kLowRows, kLowColumns>(block, out, stride);
}

// Only columns 0-3 of rows 0-3 can be nonzero.
void IdctTenAvx2(int32_t* block, int16_t* out, ptrdiff_t stride) {
    if (!Transform<true, true>(block, out, stride, StoreResidualPair))
        IdctTen(block, out, stride);
}

template <bool kLowRows, bool kLowColumns>
void IdctIntraShapeAvx2(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    if (!Transform<kLowRows, kLowColumns>(block, out, stride, StoreSamplePair))
        IdctIntraShape<kLowRows, kLowColumns>(block, out, stride);
}

}  // namespace

void IdctDspInitAvx2(IdctDsp_t* dsp) {
    // Every residual block of more than ten positions takes the whole
    // transform, whatever its shape, untested: its vector work overlaps the
    // scalar decoding of the next block, while a test of the block's halves,
    // or an entry of its own per shape, adds branches and indirect calls the
    // CPU cannot predict, which cost more than the work they save (5 to 7 %
    // of the decoding time of the rate-controlled streams).
    for (IdctResidualFn& entry : dsp->full)
        entry = IdctShapeAvx2<false, false>;
    dsp->ten = IdctTenAvx2;
    // An intra block of any shape likewise; the narrower shapes, which the
    // last scan position gives, keep their entries (intra-only pictures at
    // quantisers 8 and 4 decode 4 to 5 % faster so, at 16 as before).
    dsp->intra[kIdctAny] = IdctIntraShapeAvx2<false, false>;
    dsp->intra[kIdctLowRows] = IdctIntraShapeAvx2<true, false>;
    dsp->intra[kIdctLowColumns] = IdctIntraShapeAvx2<false, true>;
    dsp->intra[kIdctLowQuarter] = IdctIntraShapeAvx2<true, true>;
}
