// The inverse transform in four 32-bit lanes, for the SSE2 and SSE4.1 units:
// each includes this file after defining MulLo (the low 32 bits of a lane
// product, which is all the wrapping arithmetic needs) and so gets its own
// copy, compiled with its own flags.
//
// Columns go first with one column per lane, straight from the block's rows;
// the column-pass output is transposed so that the row pass has one row per
// lane; its outputs are packed to 16 bits and transposed back into rows.
// Sums, differences and products wrap modulo 2^32 in the lanes exactly as the
// reference's uint32_t arithmetic does, and psrad is its arithmetic shift.
// A 32-bit value shifted right by 18 lies in -8192..8191, so packssdw never
// saturates: the 16-bit outputs are the reference's, wrapped rows included.
// No zero shortcut is taken: within the input domain (coefficients in
// -2048..2047) each shortcut gives what the kernel gives, and the intra
// clamp of a shortcut row agrees with the 16-bit pattern rule because such a
// row's value lies within -2048..2047.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "decoder/IdctDsp.h"
#include "decoder/x86/IdctKernel.h"

namespace {

using V = __m128i;

struct Ops128 {
    using V = __m128i;
    static V Set(int c) { return _mm_set1_epi32(c); }
    static V Add(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Mul(V a, int c) { return MulLo(a, _mm_set1_epi32(c)); }
    static V Shl13(V a) { return _mm_slli_epi32(a, 13); }
    template <int kShift>
    static V Sar(V a) {
        return _mm_srai_epi32(a, kShift);
    }
};

template <int kRound, int kShift, bool kHighZero>
inline void Kernel(const V x[8], V y[8]) {
    LlmKernel<Ops128, kRound, kShift, kHighZero>(x, y);
}

inline void Transpose4(V& a, V& b, V& c, V& d) {
    const V ab_lo = _mm_unpacklo_epi32(a, b);
    const V ab_hi = _mm_unpackhi_epi32(a, b);
    const V cd_lo = _mm_unpacklo_epi32(c, d);
    const V cd_hi = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab_lo, cd_lo);
    b = _mm_unpackhi_epi64(ab_lo, cd_lo);
    c = _mm_unpacklo_epi64(ab_hi, cd_hi);
    d = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// The 8x8 block of column-pass outputs, as [row][half] vectors of four.
struct Block32 {
    V v[8][2];
};

// Column pass over the columns of one half (0: columns 0-3, 1: 4-7).
template <bool kHighZero>
inline void ColumnHalf(const int32_t* block, int half, Block32* out) {
    V x[8], y[8];
    for (int k = 0; k < 8; ++k)
        x[k] = kHighZero && k >= 4
                   ? _mm_setzero_si128()
                   : _mm_load_si128(reinterpret_cast<const V*>(block + 8 * k + 4 * half));
    Kernel<1 << 10, 11, kHighZero>(x, y);
    for (int k = 0; k < 8; ++k)
        out->v[k][half] = y[k];
}

// Row pass over rows `first`..`first + 3`; returns, for each output column
// k, its four values as 32-bit lanes (lane = row).
template <bool kHighZero>
inline void RowQuad(const Block32& b, int first, V y[8]) {
    V x[8];
    for (int h = 0; h < 2; ++h) {
        V r0 = b.v[first][h], r1 = b.v[first + 1][h], r2 = b.v[first + 2][h],
          r3 = b.v[first + 3][h];
        Transpose4(r0, r1, r2, r3);
        x[4 * h] = r0;
        x[4 * h + 1] = r1;
        x[4 * h + 2] = r2;
        x[4 * h + 3] = r3;
    }
    Kernel<1 << 17, 18, kHighZero>(x, y);
}

// Eight vectors of eight int16 (one per output column, lane = row) turned
// into eight vectors of output rows.
inline void Transpose8x16(V c[8]) {
    const V a0 = _mm_unpacklo_epi16(c[0], c[1]);
    const V a1 = _mm_unpackhi_epi16(c[0], c[1]);
    const V a2 = _mm_unpacklo_epi16(c[2], c[3]);
    const V a3 = _mm_unpackhi_epi16(c[2], c[3]);
    const V a4 = _mm_unpacklo_epi16(c[4], c[5]);
    const V a5 = _mm_unpackhi_epi16(c[4], c[5]);
    const V a6 = _mm_unpacklo_epi16(c[6], c[7]);
    const V a7 = _mm_unpackhi_epi16(c[6], c[7]);
    const V b0 = _mm_unpacklo_epi32(a0, a2);
    const V b1 = _mm_unpackhi_epi32(a0, a2);
    const V b2 = _mm_unpacklo_epi32(a1, a3);
    const V b3 = _mm_unpackhi_epi32(a1, a3);
    const V b4 = _mm_unpacklo_epi32(a4, a6);
    const V b5 = _mm_unpackhi_epi32(a4, a6);
    const V b6 = _mm_unpacklo_epi32(a5, a7);
    const V b7 = _mm_unpackhi_epi32(a5, a7);
    c[0] = _mm_unpacklo_epi64(b0, b4);
    c[1] = _mm_unpackhi_epi64(b0, b4);
    c[2] = _mm_unpacklo_epi64(b1, b5);
    c[3] = _mm_unpackhi_epi64(b1, b5);
    c[4] = _mm_unpacklo_epi64(b2, b6);
    c[5] = _mm_unpackhi_epi64(b2, b6);
    c[6] = _mm_unpacklo_epi64(b3, b7);
    c[7] = _mm_unpackhi_epi64(b3, b7);
}

// The whole transform: eight rows of eight int16. kLowRows: rows 4-7 of the
// block are zero, so the column pass has x4..x7 zero. kLowColumns: columns
// 4-7 are zero, so their column pass gives zeros and the row pass has x4..x7
// zero. Terms known to be zero add nothing, so every variant gives the full
// transform's values.
template <bool kLowRows, bool kLowColumns>
inline void TransformRows(const int32_t* block, V rows[8]) {
    Block32 b;
    ColumnHalf<kLowRows>(block, 0, &b);
    if (kLowColumns) {
        for (int k = 0; k < 8; ++k)
            b.v[k][1] = _mm_setzero_si128();
    } else {
        ColumnHalf<kLowRows>(block, 1, &b);
    }
    V top[8], bottom[8];
    RowQuad<kLowColumns>(b, 0, top);
    RowQuad<kLowColumns>(b, 4, bottom);
    for (int k = 0; k < 8; ++k)
        rows[k] = _mm_packs_epi32(top[k], bottom[k]);
    Transpose8x16(rows);
}

inline V Load(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const V*>(p)); }

inline bool AllZero(V v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff;
}

// The shape (IdctShape) of the halves of the block that are all zero.
inline int ZeroHalves(const int32_t* block) {
    V high_rows = _mm_setzero_si128();
    V high_columns = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        high_columns = _mm_or_si128(high_columns, Load(block + 8 * r + 4));
        if (r >= 4)
            high_rows =
                _mm_or_si128(high_rows, _mm_or_si128(Load(block + 8 * r), Load(block + 8 * r + 4)));
    }
    return (AllZero(high_rows) ? kIdctLowRows : 0) | (AllZero(high_columns) ? kIdctLowColumns : 0);
}

// The entry for any block at a SIMD level: the halves the block decoder
// could not rule out by the last scan position are often zero all the same
// (RUNs skip them), which a test of the block finds for less than their
// transform costs; Shape<kLowRows, kLowColumns>::Run is the shape's entry.
template <template <bool, bool> class Shape, typename Out>
inline void ByShape(int shape, int32_t* block, Out* out, ptrdiff_t stride) {
    switch (shape) {
    case kIdctLowQuarter:
        return Shape<true, true>::Run(block, out, stride);
    case kIdctLowRows:
        return Shape<true, false>::Run(block, out, stride);
    case kIdctLowColumns:
        return Shape<false, true>::Run(block, out, stride);
    default:
        return Shape<false, false>::Run(block, out, stride);
    }
}

inline void StoreResidualRows(const V rows[8], int16_t* out, ptrdiff_t stride) {
    for (int r = 0; r < 8; ++r)
        _mm_storeu_si128(reinterpret_cast<V*>(out + r * stride), rows[r]);
}

// The transform of a block of the shape kLowRows / kLowColumns (rows or
// columns 4-7 zero).
template <bool kLowRows, bool kLowColumns>
void IdctShape(int32_t* block, int16_t* out, ptrdiff_t stride) {
    V rows[8];
    TransformRows<kLowRows, kLowColumns>(block, rows);
    StoreResidualRows(rows, out, stride);
}

// Only columns 0-3 of rows 0-3 can be nonzero, so x4..x7 are zero in both
// passes (the column pass of columns 4-7 gives zeros).
void IdctTen(int32_t* block, int16_t* out, ptrdiff_t stride) {
    IdctShape<true, true>(block, out, stride);
}

template <bool kLowRows, bool kLowColumns>
void IdctIntraShape(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    V rows[8];
    TransformRows<kLowRows, kLowColumns>(block, rows);
    // The 16-bit pattern rule: clear 4096 and more, then packuswb takes
    // negative values to 0 and 256..4095 to 255.
    const V limit = _mm_set1_epi16(4095);
    for (int r = 0; r < 8; ++r) {
        const V kept = _mm_andnot_si128(_mm_cmpgt_epi16(rows[r], limit), rows[r]);
        _mm_storel_epi64(reinterpret_cast<V*>(out + r * stride), _mm_packus_epi16(kept, kept));
    }
}

}  // namespace
