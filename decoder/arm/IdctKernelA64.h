// The NEON inverse DCT's passes on AArch64, in intrinsics: the same
// flattened kernel as the 32-bit unit's hand-scheduled assembly (which is
// ARMv7 code), with the same rounding, shifts and clamps, so every input of
// the domain gives the reference's bytes. Included by decoder/arm/IdctNeon.cpp
// alone; everything here is in an anonymous namespace.
//
// AArch64 has 32 vector registers, so the whole block stays in registers:
// the column pass has lanes for columns (a left and a right half of four
// columns), a 4x4 transpose per quarter turns its output into lanes for
// rows, and the row pass works on rows 0-3 and 4-7 in turn.
#pragma once

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace {

// The wrapping arithmetic is done on unsigned lanes; only the shifts look
// at the sign.
using Lanes = uint32x4_t;

struct Eight {
    Lanes v[8];
};

// a * ca + b * cb (+ c * cc + d * cd) in wrapping lanes: a negative constant
// subtracts its product.
inline Lanes Sum(Lanes a, int32_t ca, Lanes b, int32_t cb) {
    return vmlaq_n_u32(vmulq_n_u32(a, static_cast<uint32_t>(ca)), b, static_cast<uint32_t>(cb));
}

inline Lanes Sum(Lanes a, int32_t ca, Lanes b, int32_t cb, Lanes c, int32_t cc, Lanes d,
                 int32_t cd) {
    const Lanes ab = Sum(a, ca, b, cb);
    return vmlaq_n_u32(vmlaq_n_u32(ab, c, static_cast<uint32_t>(cc)), d, static_cast<uint32_t>(cd));
}

// The kernel of one pass on eight inputs in order of frequency, giving the
// outputs in order of position, before the pass's shift; `bias` is added to
// input 0 (a round that is a multiple of 2^13 rides there). With `inputs`
// 4, inputs 4-7 are zero and their terms are left out.
template <int inputs>
inline Eight Kernel(const Eight& x, uint32_t bias) {
    const Lanes x0 = vaddq_u32(x.v[0], vdupq_n_u32(bias));
    const Lanes* v = x.v;
    Lanes t0;
    Lanes t1;
    Lanes t2;
    Lanes t3;
    Lanes o0;
    Lanes o1;
    Lanes o2;
    Lanes o3;
    if constexpr (inputs == 8) {
        t0 = vshlq_n_u32(vaddq_u32(x0, v[4]), 13);
        t1 = vshlq_n_u32(vsubq_u32(x0, v[4]), 13);
        t2 = Sum(v[2], 4433, v[6], -10704);
        t3 = Sum(v[6], 4433, v[2], 10703);
        o3 = Sum(v[1], 11363, v[3], 9633, v[5], 6437, v[7], 2260);
        o2 = Sum(v[1], 9633, v[3], -2259, v[5], -11362, v[7], -6436);
        o1 = Sum(v[1], 6437, v[3], -11362, v[5], 2261, v[7], 9633);
        o0 = Sum(v[1], 2260, v[3], -6436, v[5], 9633, v[7], -11363);
    } else {
        t0 = vshlq_n_u32(x0, 13);
        t1 = t0;
        t2 = vmulq_n_u32(v[2], 4433);
        t3 = vmulq_n_u32(v[2], 10703);
        o3 = Sum(v[1], 11363, v[3], 9633);
        o2 = Sum(v[1], 9633, v[3], -2259);
        o1 = Sum(v[1], 6437, v[3], -11362);
        o0 = Sum(v[1], 2260, v[3], -6436);
    }
    const Lanes e0 = vaddq_u32(t0, t3);
    const Lanes e3 = vsubq_u32(t0, t3);
    const Lanes e1 = vaddq_u32(t1, t2);
    const Lanes e2 = vsubq_u32(t1, t2);
    Eight y;
    y.v[0] = vaddq_u32(e0, o3);
    y.v[7] = vsubq_u32(e0, o3);
    y.v[1] = vaddq_u32(e1, o2);
    y.v[6] = vsubq_u32(e1, o2);
    y.v[2] = vaddq_u32(e2, o1);
    y.v[5] = vsubq_u32(e2, o1);
    y.v[3] = vaddq_u32(e3, o0);
    y.v[4] = vsubq_u32(e3, o0);
    return y;
}

// The column shift by 11 with its round: the column sums never wrap in the
// input domain, so a rounding shift gives (v + 1024) >> 11.
inline void ColumnShift(Eight* y) {
    for (Lanes& v : y->v)
        v = vreinterpretq_u32_s32(vrshrq_n_s32(vreinterpretq_s32_u32(v), 11));
}

// Four vectors of four lanes, transposed.
inline void Transpose4(const Lanes* in, Lanes* out) {
    const uint32x4_t a = vtrn1q_u32(in[0], in[1]);
    const uint32x4_t b = vtrn2q_u32(in[0], in[1]);
    const uint32x4_t c = vtrn1q_u32(in[2], in[3]);
    const uint32x4_t d = vtrn2q_u32(in[2], in[3]);
    out[0] = vreinterpretq_u32_u64(vtrn1q_u64(vreinterpretq_u64_u32(a), vreinterpretq_u64_u32(c)));
    out[1] = vreinterpretq_u32_u64(vtrn1q_u64(vreinterpretq_u64_u32(b), vreinterpretq_u64_u32(d)));
    out[2] = vreinterpretq_u32_u64(vtrn2q_u64(vreinterpretq_u64_u32(a), vreinterpretq_u64_u32(c)));
    out[3] = vreinterpretq_u32_u64(vtrn2q_u64(vreinterpretq_u64_u32(b), vreinterpretq_u64_u32(d)));
}

// The column pass's output (rows in `left` for columns 0-3, in `right` for
// columns 4-7) as the row pass's inputs: rows[g].v[c] holds column c of
// rows 4g..4g+3.
struct RowInputs {
    Eight rows[2];
};

inline RowInputs ToRows(const Eight& left, const Eight* right) {
    RowInputs r;
    for (int g = 0; g < 2; ++g) {
        Transpose4(left.v + 4 * g, r.rows[g].v);
        if (right != nullptr)
            Transpose4(right->v + 4 * g, r.rows[g].v + 4);
        else
            for (int c = 4; c < 8; ++c)
                r.rows[g].v[c] = vdupq_n_u32(0);
    }
    return r;
}

// Four 16-bit vectors of four rows each, columns k and k + 4 side by side
// in q[k], turned into the rows: a 4x4 transpose in both halves at once.
inline void RowsFromColumnPairs(const uint16x8_t q[4], uint16x8_t rows[4]) {
    const uint16x8_t a = vtrn1q_u16(q[0], q[1]);
    const uint16x8_t b = vtrn2q_u16(q[0], q[1]);
    const uint16x8_t c = vtrn1q_u16(q[2], q[3]);
    const uint16x8_t d = vtrn2q_u16(q[2], q[3]);
    rows[0] = vreinterpretq_u16_u32(vtrn1q_u32(vreinterpretq_u32_u16(a), vreinterpretq_u32_u16(c)));
    rows[1] = vreinterpretq_u16_u32(vtrn1q_u32(vreinterpretq_u32_u16(b), vreinterpretq_u32_u16(d)));
    rows[2] = vreinterpretq_u16_u32(vtrn2q_u32(vreinterpretq_u32_u16(a), vreinterpretq_u32_u16(c)));
    rows[3] = vreinterpretq_u16_u32(vtrn2q_u32(vreinterpretq_u32_u16(b), vreinterpretq_u32_u16(d)));
}

// Residual rows: the low 16 bits of v >> 18.
inline void StoreRows(const Eight& y, int16_t* out, ptrdiff_t stride) {
    uint16x8_t q[4];
    for (int k = 0; k < 4; ++k) {
        const int32x4_t lo = vshrq_n_s32(vreinterpretq_s32_u32(y.v[k]), 18);
        const int32x4_t hi = vshrq_n_s32(vreinterpretq_s32_u32(y.v[k + 4]), 18);
        q[k] = vreinterpretq_u16_s16(vcombine_s16(vmovn_s32(lo), vmovn_s32(hi)));
    }
    uint16x8_t rows[4];
    RowsFromColumnPairs(q, rows);
    for (int r = 0; r < 4; ++r)
        vst1q_s16(out + r * stride, vreinterpretq_s16_u16(rows[r]));
}

// Intra samples: the clamp of s = v >> 18 on its 16-bit pattern (0..255
// stays, 256..4095 gives 255, the rest 0). The first narrowing gives
// v >> 15 for v >= 0 and 0 below; read as signed 16 bits it is negative
// exactly when s is 4096 or more, so the second narrowing (by the other 3
// bits, saturating to 0..255) gives 0 there and the clamp of s everywhere
// else. A row without AC comes out of the kernel as (x0 + 16) >> 5 in
// -1913..1913, where this clamp and the signed one agree.
inline void StoreRows(const Eight& y, uint8_t* out, ptrdiff_t stride) {
    uint16x8_t q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = vcombine_u16(vqshrun_n_s32(vreinterpretq_s32_u32(y.v[k]), 15),
                            vqshrun_n_s32(vreinterpretq_s32_u32(y.v[k + 4]), 15));
    uint16x8_t rows[4];
    RowsFromColumnPairs(q, rows);
    for (int r = 0; r < 4; ++r)
        vst1_u8(out + r * stride, vqshrun_n_s16(vreinterpretq_s16_u16(rows[r]), 3));
}

// The row pass on `inputs` columns (4 when columns 4-7 are zero): the round
// 2^17 of the shift by 18 is 16 * 2^13, so it rides on input 0.
template <int inputs, typename Out>
inline void RowPass(const RowInputs& r, Out* out, ptrdiff_t stride) {
    for (int g = 0; g < 2; ++g)
        StoreRows(Kernel<inputs>(r.rows[g], 16), out + 4 * g * stride, stride);
}

// Four columns from `top` down: all eight rows, or with `rows` 4 the first
// four (rows 4-7 are zero and left unread).
template <int rows = 8>
inline Eight LoadColumns(const int32_t* top) {
    Eight x;
    for (int r = 0; r < 8; ++r)
        x.v[r] = r < rows ? vreinterpretq_u32_s32(vld1q_s32(top + 8 * r)) : vdupq_n_u32(0);
    return x;
}

inline bool AllZero(const Eight& x) {
    Lanes any = x.v[0];
    for (int r = 1; r < 8; ++r)
        any = vorrq_u32(any, x.v[r]);
    return vmaxvq_u32(any) == 0;
}

template <int rows = 8>
inline Eight ColumnPass(const Eight& x) {
    Eight y = Kernel<rows>(x, 0);
    ColumnShift(&y);
    return y;
}

// The transform of a block of the shape kLowRows / kLowColumns (rows or
// columns 4-7 zero): each column pass on the rows the shape leaves, the one
// of columns 4-7 only when the shape leaves them, then the row pass on the
// inputs it leaves.
template <bool kLowRows, bool kLowColumns, typename Out>
inline void Transform(const int32_t* block, Out* out, ptrdiff_t stride) {
    constexpr int rows = kLowRows ? 4 : 8;
    const Eight left = ColumnPass<rows>(LoadColumns<rows>(block));
    if constexpr (kLowColumns) {
        RowPass<4>(ToRows(left, nullptr), out, stride);
    } else {
        const Eight right = ColumnPass<rows>(LoadColumns<rows>(block + 4));
        RowPass<8>(ToRows(left, &right), out, stride);
    }
}

// Any block: one whose columns 4-7 turn out zero skips their column pass
// and the row pass's terms of them.
template <typename Out>
inline void TransformAny(const int32_t* block, Out* out, ptrdiff_t stride) {
    const Eight left = ColumnPass(LoadColumns(block));
    const Eight right_in = LoadColumns(block + 4);
    if (AllZero(right_in)) {
        RowPass<4>(ToRows(left, nullptr), out, stride);
        return;
    }
    const Eight right = ColumnPass(right_in);
    RowPass<8>(ToRows(left, &right), out, stride);
}

// The 10-coefficient form: columns 0-3 of rows 0-3, reading only the
// positions the reference reads (row 1 of column 3, rows 2-3 of columns 2
// and 3 are masked off); columns 4-7 stay zero.
inline void TenTransform(const int32_t* block, int16_t* out, ptrdiff_t stride) {
    static constexpr uint32_t kMasks[3][4] = {
        {~0u, ~0u, ~0u, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, 0, 0}};
    Eight x;
    x.v[0] = vreinterpretq_u32_s32(vld1q_s32(block));
    for (int r = 1; r < 4; ++r)
        x.v[r] =
            vandq_u32(vreinterpretq_u32_s32(vld1q_s32(block + 8 * r)), vld1q_u32(kMasks[r - 1]));
    for (int r = 4; r < 8; ++r)
        x.v[r] = vdupq_n_u32(0);
    RowPass<4>(ToRows(ColumnPass<4>(x), nullptr), out, stride);
}

}  // namespace
