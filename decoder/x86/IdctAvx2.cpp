// The inverse transform with AVX2, on 16-bit products: vpmaddwd forms two
// products of 16-bit lanes and their sum in one 32-bit lane.
//
// A sum of products with integer constants has the same value modulo 2^32
// however it is grouped, so the kernel uses the flattened form of the
// factorisation: every output is e +- o, sums of products of the inputs with
// constants that all fit 16 bits (at most 11363 in magnitude; their absolute
// sum per output is at most 61214). Only the shifts are not ring
// operations; they stay where the reference has them.
//
// Columns: one column per 32-bit lane, all eight in one vector, inputs as
// pairs of rows in 16-bit halves. Coefficients in -2048..2047 fit 16 bits and
// no column sum wraps (2048 * 61214 + 2^10 < 2^27), so the column pass is
// the reference's for every block of the domain.
//
// Rows: two rows per vector, one per 128-bit half, as 16-bit pairs of
// column-pass outputs. They fit while every column output lies in
// -32767..32766; then no row sum wraps either (32767 * 61214 + 2^17 <
// 2^31), each output lies in -7652..7652, so the residual's 16-bit pattern
// is its value, and a row without AC gives (x0 + 16) >> 5 through the kernel
// as through the reference's shortcut, where its signed clamp and the clamp
// on the 16-bit pattern agree. A block with a column output outside that
// range (only blocks of large coefficients have one) goes through the
// four-lane 32-bit transform of IdctSimd.h, which follows the reference's
// wrapping arithmetic everywhere.
#include <immintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

inline __m128i MulLo(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }

}  // namespace

#include "decoder/x86/IdctSimd.h"

namespace {

using W = __m256i;

// Two 16-bit constants as one 32-bit lane, `low` in the low half.
constexpr int32_t Pair(int low, int high) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                                (static_cast<uint32_t>(low) & 0xffffu));
}

inline W Madd(W pairs, int low, int high) {
    return _mm256_madd_epi16(pairs, _mm256_set1_epi32(Pair(low, high)));
}

// The low 16 bits of `low`'s and `high`'s lanes, side by side.
inline W Interleave(W low, W high) {
    return _mm256_blend_epi16(low, _mm256_slli_epi32(high, 16), 0xaa);
}

inline W LoadRow(const int32_t* block, int r) {
    return _mm256_loadu_si256(reinterpret_cast<const W*>(block + 8 * r));
}

// The sums before a pass's shift from the pairs of inputs (0, 4), (2, 6),
// (1, 3) and (5, 7): outputs k and 7 - k are e[k] + o[k] and e[k] - o[k].
// With kHighZero, inputs 4-7 are zero and their terms are left out.
template <bool kHighZero>
inline void ColumnSums(W p04, W p26, W p13, W p57, W round, W e[4], W o[4]) {
    W t0, t1, t2, t3;
    if (kHighZero) {
        t0 = _mm256_add_epi32(Madd(p04, 8192, 0), round);
        t1 = t0;
        t3 = Madd(p26, 10703, 0);
        t2 = Madd(p26, 4433, 0);
        o[0] = Madd(p13, 11363, 9633);
        o[1] = Madd(p13, 9633, -2259);
        o[2] = Madd(p13, 6437, -11362);
        o[3] = Madd(p13, 2260, -6436);
    } else {
        t0 = _mm256_add_epi32(Madd(p04, 8192, 8192), round);
        t1 = _mm256_add_epi32(Madd(p04, 8192, -8192), round);
        t3 = Madd(p26, 10703, 4433);
        t2 = Madd(p26, 4433, -10704);
        o[0] = _mm256_add_epi32(Madd(p13, 11363, 9633), Madd(p57, 6437, 2260));
        o[1] = _mm256_add_epi32(Madd(p13, 9633, -2259), Madd(p57, -11362, -6436));
        o[2] = _mm256_add_epi32(Madd(p13, 6437, -11362), Madd(p57, 2261, 9633));
        o[3] = _mm256_add_epi32(Madd(p13, 2260, -6436), Madd(p57, 9633, -11363));
    }
    e[0] = _mm256_add_epi32(t0, t3);
    e[1] = _mm256_add_epi32(t1, t2);
    e[2] = _mm256_sub_epi32(t1, t2);
    e[3] = _mm256_sub_epi32(t0, t3);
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
    ColumnSums<kLowRows>(p04, p26, p13, p57, _mm256_set1_epi32(1 << 10), e, o);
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

// Lanes of one half for the row kernel: output k's constants for the inputs
// of a pair, k = 0..3, in both halves.
inline W RowConstants(int a0, int b0, int a1, int b1, int a2, int b2, int a3, int b3) {
    return _mm256_setr_epi32(Pair(a0, b0), Pair(a1, b1), Pair(a2, b2), Pair(a3, b3),
                             Pair(a0, b0), Pair(a1, b1), Pair(a2, b2), Pair(a3, b3));
}

// Row pass on two rows of 16-bit inputs (one per half): both rows' eight
// outputs, before narrowing to 16 bits, as (outputs 0-3, outputs 4-7) per
// half. Lane k of the even sum is e[k], of the odd sum o[k]; with kHighZero,
// inputs 4-7 are zero.
template <bool kHighZero>
inline W RowPair(W rows) {
    // Per half: the pairs (0, 2), (4, 6), (1, 3), (5, 7).
    const W order = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1,
                                     4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const W s = _mm256_shuffle_epi8(rows, order);
    const W p02 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(0, 0, 0, 0));
    const W p13 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(2, 2, 2, 2));
    W even = _mm256_madd_epi16(
        p02, RowConstants(8192, 10703, 8192, 4433, 8192, -4433, 8192, -10703));
    W odd = _mm256_madd_epi16(
        p13, RowConstants(11363, 9633, 9633, -2259, 6437, -11362, 2260, -6436));
    if (!kHighZero) {
        const W p46 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(1, 1, 1, 1));
        const W p57 = _mm256_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3));
        even = _mm256_add_epi32(
            even, _mm256_madd_epi16(p46, RowConstants(8192, 4433, -8192, -10704, -8192, 10704,
                                                      8192, -4433)));
        odd = _mm256_add_epi32(
            odd, _mm256_madd_epi16(p57, RowConstants(6437, 2260, -11362, -6436, 2261, 9633, 9633,
                                                     -11363)));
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

// Whether rows 4-7, and columns 4-7, of the block are all zero.
inline void ZeroHalves(const int32_t* block, bool* low_rows, bool* low_columns) {
    W high_rows = _mm256_setzero_si256();
    W any = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
        const W row = LoadRow(block, r);
        any = _mm256_or_si256(any, row);
        if (r >= 4)
            high_rows = _mm256_or_si256(high_rows, row);
    }
    const W high_columns = _mm256_permute2x128_si256(any, any, 0x11);
    *low_rows = _mm256_testz_si256(high_rows, high_rows) != 0;
    *low_columns = _mm256_testz_si256(high_columns, high_columns) != 0;
}

template <typename Out, typename Store>
inline bool TransformAnyAvx2(const int32_t* block, Out* out, ptrdiff_t stride, Store store) {
    bool low_rows, low_columns;
    ZeroHalves(block, &low_rows, &low_columns);
    if (low_rows && low_columns)
        return Transform<true, true>(block, out, stride, store);
    if (low_rows)
        return Transform<true, false>(block, out, stride, store);
    if (low_columns)
        return Transform<false, true>(block, out, stride, store);
    return Transform<false, false>(block, out, stride, store);
}

void IdctFullAvx2(int32_t* block, int16_t* out, ptrdiff_t stride) {
    if (!TransformAnyAvx2(block, out, stride, StoreResidualPair))
        IdctFull(block, out, stride);
}

// Only columns 0-3 of rows 0-3 can be nonzero.
void IdctTenAvx2(int32_t* block, int16_t* out, ptrdiff_t stride) {
    if (!Transform<true, true>(block, out, stride, StoreResidualPair))
        IdctTen(block, out, stride);
}

void IdctIntraAvx2(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    if (!TransformAnyAvx2(block, out, stride, StoreSamplePair))
        IdctIntra(block, out, stride);
}

}  // namespace

void IdctDspInitAvx2(IdctDsp* dsp) {
    dsp->full = IdctFullAvx2;
    dsp->ten = IdctTenAvx2;
    dsp->intra = IdctIntraAvx2;
}
