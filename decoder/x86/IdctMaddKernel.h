// The inverse transform's kernel on 16-bit products, written once for any
// vector width: `Ops::Madd(pairs, c)` multiplies the two 16-bit halves of
// every 32-bit lane by the two 16-bit halves of `c` and adds the products
// (pmaddwd). Each SIMD unit includes it and gets its own copy, compiled with
// its own flags.
//
// A sum of products with integer constants has the same value modulo 2^32
// however it is grouped, so the kernel uses the flattened form of the
// factorisation: every output is e +- o, sums of products of the inputs
// with constants that all fit 16 bits (at most 11363 in magnitude; their
// absolute sum per output is at most 61214). Only the shifts are not ring
// operations; they stay where the reference has them.
//
// What the input domain (coefficients in -2048..2047) gives:
// - Coefficients fit 16 bits and no column sum wraps (2048 * 61214 + 2^10 <
//   2^27), so the column pass on 16-bit products is the reference's for
//   every block, its outputs lying in -61214..61214.
// - The row pass on 16-bit products needs its inputs, the column outputs,
//   in 16 bits. While every one lies in -32767..32766, no row sum wraps
//   either (32767 * 61214 + 2^17 < 2^31), every output lies in
//   -7652..7652 (so the residual's 16-bit pattern is its value), and a row
//   without AC gives (x0 + 16) >> 5 through the kernel as through the
//   reference's shortcut, where the signed clamp and the clamp on the
//   16-bit pattern agree. Only blocks of large coefficients have a column
//   output outside that range; they take the 32-bit transform of
//   IdctSimd.h, which follows the reference's wrapping arithmetic.
#pragma once

#include <cstdint>

namespace {

// Two 16-bit constants as one 32-bit lane, `low` in the low half.
constexpr int32_t PairOf(int low, int high) {
    return static_cast<int32_t>((static_cast<uint32_t>(high) << 16) |
                                (static_cast<uint32_t>(low) & 0xffffu));
}

// The kernel's constants for the input pairs (0, 4), (2, 6), (1, 3) and
// (5, 7) as the column pass takes them, and for (0, 2), (4, 6), (1, 3) and
// (5, 7) as the row pass does, output k's in lane k: outputs k and 7 - k are
// e[k] + o[k] and e[k] - o[k].
struct MaddConstants {
    int32_t t0[2];   // 8192 x0 +- 8192 x4: e0, e3 and e1, e2
    int32_t t3, t2;  // the x2, x6 terms of e0 and e1
    int32_t odd13[4];
    int32_t odd57[4];
};

constexpr MaddConstants kColumnConstants = {
    {PairOf(8192, 8192), PairOf(8192, -8192)},
    PairOf(10703, 4433),
    PairOf(4433, -10704),
    {PairOf(11363, 9633), PairOf(9633, -2259), PairOf(6437, -11362), PairOf(2260, -6436)},
    {PairOf(6437, 2260), PairOf(-11362, -6436), PairOf(2261, 9633), PairOf(9633, -11363)},
};

alignas(16) constexpr int32_t kRowEven02[4] = {PairOf(8192, 10703), PairOf(8192, 4433),
                                               PairOf(8192, -4433), PairOf(8192, -10703)};
alignas(16) constexpr int32_t kRowEven46[4] = {PairOf(8192, 4433), PairOf(-8192, -10704),
                                               PairOf(-8192, 10704), PairOf(8192, -4433)};
alignas(16) constexpr int32_t kRowOdd13[4] = {kColumnConstants.odd13[0], kColumnConstants.odd13[1],
                                              kColumnConstants.odd13[2], kColumnConstants.odd13[3]};
alignas(16) constexpr int32_t kRowOdd57[4] = {kColumnConstants.odd57[0], kColumnConstants.odd57[1],
                                              kColumnConstants.odd57[2], kColumnConstants.odd57[3]};

// The column pass's sums before the shift, one column per lane, from the
// pairs of rows (0, 4), (2, 6), (1, 3), (5, 7) and with `round` added.
// With kHighZero, rows 4-7 are zero (their halves of the pairs are zero)
// and their terms are left out.
template <typename Ops, bool kHighZero>
inline void ColumnSums(typename Ops::V p04, typename Ops::V p26, typename Ops::V p13,
                       typename Ops::V p57, typename Ops::V round, typename Ops::V e[4],
                       typename Ops::V o[4]) {
    using Vec = typename Ops::V;
    const MaddConstants& c = kColumnConstants;
    const Vec t0 = Ops::Add(Ops::Madd(p04, c.t0[0]), round);
    const Vec t1 = kHighZero ? t0 : Ops::Add(Ops::Madd(p04, c.t0[1]), round);
    const Vec t3 = Ops::Madd(p26, c.t3);
    const Vec t2 = Ops::Madd(p26, c.t2);
    for (int k = 0; k < 4; ++k) {
        o[k] = Ops::Madd(p13, c.odd13[k]);
        if (!kHighZero)
            o[k] = Ops::Add(o[k], Ops::Madd(p57, c.odd57[k]));
    }
    e[0] = Ops::Add(t0, t3);
    e[1] = Ops::Add(t1, t2);
    e[2] = Ops::Sub(t1, t2);
    e[3] = Ops::Sub(t0, t3);
}

}  // namespace
