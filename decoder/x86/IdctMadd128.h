// The inverse transform on 16-bit products in 128-bit vectors, for the SSE2
// and SSE4.1 units: each includes this file after IdctSimd.h, whose 32-bit
// IdctShape, IdctTen and IdctIntraShape take the blocks this one cannot
// (IdctMaddKernel.h says which), and gets its own copy.
//
// The column pass has four columns per vector, one per 32-bit lane, in two
// halves; its outputs are narrowed to rows of eight 16-bit values, so that
// the row pass takes one row per vector with its inputs as pairs in 32-bit
// lanes and hands over the row's outputs in order: no transposes.
#pragma once

#include "decoder/x86/IdctMaddKernel.h"

namespace {

struct OpsMadd128 {
    using V = __m128i;
    static V Madd(V a, int32_t c) { return _mm_madd_epi16(a, _mm_set1_epi32(c)); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
};

// Column-pass outputs of one half (h: columns 4h..4h + 3) from the block's
// rows as 16-bit values. kLowRows: rows 4-7 are zero.
template <bool kLowRows>
inline void MaddColumnHalf(const V r[8], int h, V y[8]) {
    const auto pairs = [h](V a, V b) {
        return h == 0 ? _mm_unpacklo_epi16(a, b) : _mm_unpackhi_epi16(a, b);
    };
    V e[4], o[4];
    ColumnSums<OpsMadd128, kLowRows>(pairs(r[0], r[4]), pairs(r[2], r[6]), pairs(r[1], r[3]),
                                     pairs(r[5], r[7]), _mm_set1_epi32(1 << 10), e, o);
    for (int k = 0; k < 4; ++k) {
        y[k] = _mm_srai_epi32(_mm_add_epi32(e[k], o[k]), 11);
        y[7 - k] = _mm_srai_epi32(_mm_sub_epi32(e[k], o[k]), 11);
    }
}

// The column pass, narrowed to eight rows of 16-bit values; false when a
// value may have saturated (it is 32767 or -32768). kLowColumns: columns
// 4-7 are zero, and so are their outputs.
template <bool kLowRows, bool kLowColumns>
inline bool MaddColumns(const int32_t* block, V rows[8]) {
    const V zero = _mm_setzero_si128();
    V r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = kLowRows && k >= 4
                   ? zero
                   : _mm_packs_epi32(Load(block + 8 * k),
                                     kLowColumns ? zero : Load(block + 8 * k + 4));
    V y0[8], y1[8];
    MaddColumnHalf<kLowRows>(r, 0, y0);
    if (!kLowColumns)
        MaddColumnHalf<kLowRows>(r, 1, y1);
    V high = zero, low = zero;
    for (int n = 0; n < 8; ++n) {
        rows[n] = _mm_packs_epi32(y0[n], kLowColumns ? zero : y1[n]);
        high = _mm_max_epi16(high, rows[n]);
        low = _mm_min_epi16(low, rows[n]);
    }
    const V edge = _mm_or_si128(_mm_cmpeq_epi16(high, _mm_set1_epi16(32767)),
                                _mm_cmpeq_epi16(low, _mm_set1_epi16(-32768)));
    return _mm_movemask_epi8(edge) == 0;
}

inline V LoadConstants(const int32_t* c) { return _mm_load_si128(reinterpret_cast<const V*>(c)); }

// One row's eight outputs as 16-bit values, from its inputs as 16-bit
// values. kHighZero: inputs 4-7 are zero.
template <bool kHighZero>
inline V MaddRow(V row) {
    // 32-bit lanes: the input pairs (0, 2), (1, 3), (4, 6), (5, 7).
    V s = _mm_shufflelo_epi16(row, _MM_SHUFFLE(3, 1, 2, 0));
    if (!kHighZero)
        s = _mm_shufflehi_epi16(s, _MM_SHUFFLE(3, 1, 2, 0));
    V even = _mm_madd_epi16(_mm_shuffle_epi32(s, _MM_SHUFFLE(0, 0, 0, 0)), LoadConstants(kRowEven02));
    V odd = _mm_madd_epi16(_mm_shuffle_epi32(s, _MM_SHUFFLE(1, 1, 1, 1)), LoadConstants(kRowOdd13));
    if (!kHighZero) {
        even = _mm_add_epi32(even, _mm_madd_epi16(_mm_shuffle_epi32(s, _MM_SHUFFLE(2, 2, 2, 2)),
                                                  LoadConstants(kRowEven46)));
        odd = _mm_add_epi32(odd, _mm_madd_epi16(_mm_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                                LoadConstants(kRowOdd57)));
    }
    even = _mm_add_epi32(even, _mm_set1_epi32(1 << 17));
    const V first = _mm_srai_epi32(_mm_add_epi32(even, odd), 18);
    const V last = _mm_srai_epi32(_mm_sub_epi32(even, odd), 18);  // outputs 7, 6, 5, 4
    return _mm_packs_epi32(first, _mm_shuffle_epi32(last, _MM_SHUFFLE(0, 1, 2, 3)));
}

inline void StoreResidualRow(V v, int16_t* out) {
    _mm_storeu_si128(reinterpret_cast<V*>(out), v);
}

// The 16-bit pattern rule: clear 4096 and more, then packuswb takes
// negative values to 0 and 256..4095 to 255.
inline void StoreSampleRow(V v, uint8_t* out) {
    const V kept = _mm_andnot_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(4095)), v);
    _mm_storel_epi64(reinterpret_cast<V*>(out), _mm_packus_epi16(kept, kept));
}

// The whole transform into `out` by `store`, or false (nothing written)
// when the block needs the 32-bit row pass.
template <bool kLowRows, bool kLowColumns, typename Out, typename Store>
inline bool MaddTransform(const int32_t* block, Out* out, ptrdiff_t stride, Store store) {
    V rows[8];
    if (!MaddColumns<kLowRows, kLowColumns>(block, rows))
        return false;
    for (int n = 0; n < 8; ++n)
        store(MaddRow<kLowColumns>(rows[n]), out + n * stride);
    return true;
}

// The entries of each shape: no test of the block's halves, the shape says
// which are zero.
template <bool kLowRows, bool kLowColumns>
void IdctShapeMadd(int32_t* block, int16_t* out, ptrdiff_t stride) {
    if (!MaddTransform<kLowRows, kLowColumns>(block, out, stride, StoreResidualRow))
        IdctShape<kLowRows, kLowColumns>(block, out, stride);
}

// Only columns 0-3 of rows 0-3 can be nonzero.
void IdctTenMadd(int32_t* block, int16_t* out, ptrdiff_t stride) {
    if (!MaddTransform<true, true>(block, out, stride, StoreResidualRow))
        IdctTen(block, out, stride);
}

template <bool kLowRows, bool kLowColumns>
void IdctIntraShapeMadd(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    if (!MaddTransform<kLowRows, kLowColumns>(block, out, stride, StoreSampleRow))
        IdctIntraShape<kLowRows, kLowColumns>(block, out, stride);
}

template <bool kLowRows, bool kLowColumns>
struct IntraShape {
    static void Run(int32_t* block, uint8_t* out, ptrdiff_t stride) {
        IdctIntraShapeMadd<kLowRows, kLowColumns>(block, out, stride);
    }
};

void IdctIntraAnyMadd(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    ByShape<IntraShape>(ZeroHalves(block), block, out, stride);
}

// Every shape's entries of one level.
inline void FillMaddShapes(IdctDsp_t* dsp) {
    // Residual blocks of more than ten positions: the whole transform,
    // untested, as at AVX2 (IdctDspInitAvx2 says why); measured 1 to 3 %
    // faster here too.
    for (IdctResidualFn& entry : dsp->full)
        entry = IdctShapeMadd<false, false>;
    dsp->ten = IdctTenMadd;
    dsp->intra[kIdctAny] = IdctIntraAnyMadd;
    dsp->intra[kIdctLowRows] = IdctIntraShapeMadd<true, false>;
    dsp->intra[kIdctLowColumns] = IdctIntraShapeMadd<false, true>;
    dsp->intra[kIdctLowQuarter] = IdctIntraShapeMadd<true, true>;
}

}  // namespace
