// NEON versions of the inverse DCT entry points. This unit alone is built
// with -mfpu=neon.
//
// The transform works in 32-bit lanes. Its arithmetic is 32-bit two's
// complement that wraps, and a sum of products with integer constants has
// the same value modulo 2^32 however it is grouped, so the kernel below uses
// the flattened form of the factorisation (one product per input and
// output, no shared sums): every input gives the reference's bytes, extreme
// ones included. Only the shifts are not ring operations; they stay where
// the reference has them.
//
// What the input domain (coefficients in -2048..2047) allows:
// - The column pass never wraps (its sums before the shift stay below
//   2048 * 61213 < 2^27), so its round may be a rounding shift, and a column
//   without AC gives 4 * DC through the kernel as through the shortcut.
// - A row without AC does not wrap either ((x0 + 16) * 8192 < 2^31), and the
//   kernel gives it the shortcut's value (x0 + 16) >> 5, which lies in
//   -1913..1913, where the signed clamp and the clamp on the 16-bit pattern
//   agree: no row needs the shortcut.
// - The row round 2^17 is 16 * 8192, so it rides on the row's input x0.
//
// The column pass has lanes for columns and vectors for rows; its output
// goes through a scratch area, stored 4x4-transposed, so that the row pass
// has lanes for rows and vectors for input columns. The row outputs are
// narrowed to 16 bits and transposed back in registers.
#include "decoder/arm/IdctNeon.h"

#include <arm_neon.h>

namespace {

constexpr int kColumnShift = 11;

struct Vec8 {
    int32x4_t v[8];
};

// The kernel's multipliers, two to a d register, so that every product
// takes its constant from a lane.
struct Multipliers {
    int32x2_t p0, p1, p2, p3, p4, p5;
};

inline Multipliers LoadMultipliers() {
    static const int32_t kValues[12] = {4433, 10703, 10704, 9633,  2259,  2260,
                                        2261, 6436,  6437,  11362, 11363, 0};
    int32x4_t a = vld1q_s32(kValues);
    int32x4_t b = vld1q_s32(kValues + 4);
    int32x4_t c = vld1q_s32(kValues + 8);
    return {vget_low_s32(a), vget_high_s32(a), vget_low_s32(b),
            vget_high_s32(b), vget_low_s32(c), vget_high_s32(c)};
}

// Even half of the kernel: e0..e3, the sums that outputs k and 7 - k share.
// `n` is 8, or 4 when inputs 4-7 are zero.
template <int n>
inline void EvenPart(const Vec8& x, const Multipliers& m, int32x4_t e[4]) {
    int32x4_t t0, t1, t2, t3;
    if constexpr (n == 8) {
        t0 = vshlq_n_s32(vaddq_s32(x.v[0], x.v[4]), 13);
        t1 = vshlq_n_s32(vsubq_s32(x.v[0], x.v[4]), 13);
        t2 = vmlsq_lane_s32(vmulq_lane_s32(x.v[2], m.p0, 0), x.v[6], m.p1, 0);
        t3 = vmlaq_lane_s32(vmulq_lane_s32(x.v[6], m.p0, 0), x.v[2], m.p0, 1);
    } else {
        t0 = vshlq_n_s32(x.v[0], 13);
        t1 = t0;
        t2 = vmulq_lane_s32(x.v[2], m.p0, 0);
        t3 = vmulq_lane_s32(x.v[2], m.p0, 1);
    }
    e[0] = vaddq_s32(t0, t3);
    e[3] = vsubq_s32(t0, t3);
    e[1] = vaddq_s32(t1, t2);
    e[2] = vsubq_s32(t1, t2);
}

// Odd half: o[k] is what output 3 - k gains and output 4 + k loses.
template <int n>
inline void OddPart(const Vec8& x, const Multipliers& m, int32x4_t o[4]) {
    const int32x4_t x1 = x.v[1], x3 = x.v[3];
    o[0] = vmlsq_lane_s32(vmulq_lane_s32(x1, m.p2, 1), x3, m.p3, 1);   // 2260, 6436
    o[1] = vmlsq_lane_s32(vmulq_lane_s32(x1, m.p4, 0), x3, m.p4, 1);   // 6437, 11362
    o[2] = vmlsq_lane_s32(vmulq_lane_s32(x1, m.p1, 1), x3, m.p2, 0);   // 9633, 2259
    o[3] = vmlaq_lane_s32(vmulq_lane_s32(x1, m.p5, 0), x3, m.p1, 1);   // 11363, 9633
    if constexpr (n == 8) {
        const int32x4_t x5 = x.v[5], x7 = x.v[7];
        o[0] = vmlsq_lane_s32(vmlaq_lane_s32(o[0], x5, m.p1, 1), x7, m.p5, 0);  // 9633, 11363
        o[1] = vmlaq_lane_s32(vmlaq_lane_s32(o[1], x5, m.p3, 0), x7, m.p1, 1);  // 2261, 9633
        o[2] = vmlsq_lane_s32(vmlsq_lane_s32(o[2], x5, m.p4, 1), x7, m.p3, 1);  // 11362, 6436
        o[3] = vmlaq_lane_s32(vmlaq_lane_s32(o[3], x5, m.p4, 0), x7, m.p2, 1);  // 6437, 2260
    }
}

// One-dimensional kernel on four lanes: `x` in order of frequency, the
// result in order of position, before the pass's shift.
template <int n>
inline Vec8 Kernel(const Vec8& x, const Multipliers& m) {
    int32x4_t e[4], o[4];
    EvenPart<n>(x, m, e);
    OddPart<n>(x, m, o);
    Vec8 y;
    for (int k = 0; k < 4; ++k) {
        y.v[k] = vaddq_s32(e[k], o[3 - k]);
        y.v[7 - k] = vsubq_s32(e[k], o[3 - k]);
    }
    return y;
}

// Column-pass output for the row pass, in two groups of four rows: the
// rows of a group share an output pair of the kernel (k and 7 - k), so that
// a group can be stored as soon as its rows are made. Group g holds input
// column c of the row pass at kGroup * g + 4 * c, its rows side by side in
// the order of kGroupRows.
constexpr int kGroup = 32;
constexpr int kGroupRows[2][4] = {{0, 7, 1, 6}, {2, 5, 3, 4}};

struct Scratch {
    int32_t v[64];
};

// Keeps the compiler from interleaving two independent halves of a pass:
// each half alone fits the sixteen q registers, two at once would spill.
inline void PassBarrier() { asm volatile("" ::: "memory"); }

// Stores columns 4h..4h+3 of the column pass's output, 4x4-transposed.
inline void StoreColumns(const Vec8& y, int h, Scratch* s) {
    for (int g = 0; g < 2; ++g) {
        const int* r = kGroupRows[g];
        int32x4x4_t tile = {{y.v[r[0]], y.v[r[1]], y.v[r[2]], y.v[r[3]]}};
        vst4q_s32(s->v + kGroup * g + 16 * h, tile);
    }
}

// Column pass on columns 4h..4h+3 of the first `rows` rows (the others are
// zero).
template <int rows>
inline void ColumnHalf(const int32_t* block, int h, const Multipliers& m, Scratch* s) {
    Vec8 x;
    for (int k = 0; k < rows; ++k)
        x.v[k] = vld1q_s32(block + 8 * k + 4 * h);
    Vec8 y = Kernel<rows>(x, m);
    for (int k = 0; k < 8; ++k)
        y.v[k] = vrshrq_n_s32(y.v[k], kColumnShift);
    StoreColumns(y, h, s);
}

// Row pass of the rows of group g, whose inputs beyond `cols` are zero: the
// wrapped sums, whose bits 18 and up are the results.
template <int cols>
inline Vec8 RowGroup(const Scratch& s, int g, const Multipliers& m) {
    Vec8 x;
    for (int c = 0; c < cols; ++c)
        x.v[c] = vld1q_s32(s.v + kGroup * g + 4 * c);
    x.v[0] = vaddq_s32(x.v[0], vdupq_n_s32(16));
    return Kernel<cols>(x, m);
}

// 4x4 transposes of 16-bit values in both halves of a..d at once: lane k of
// a..d's low halves are column k's rows (and the same for the high halves),
// afterwards a..d are rows.
inline void Transpose4x2(int16x8_t& a, int16x8_t& b, int16x8_t& c, int16x8_t& d) {
    int16x8x2_t ab = vtrnq_s16(a, b);
    int16x8x2_t cd = vtrnq_s16(c, d);
    int32x4x2_t even = vtrnq_s32(vreinterpretq_s32_s16(ab.val[0]), vreinterpretq_s32_s16(cd.val[0]));
    int32x4x2_t odd = vtrnq_s32(vreinterpretq_s32_s16(ab.val[1]), vreinterpretq_s32_s16(cd.val[1]));
    a = vreinterpretq_s16_s32(even.val[0]);
    b = vreinterpretq_s16_s32(odd.val[0]);
    c = vreinterpretq_s16_s32(even.val[1]);
    d = vreinterpretq_s16_s32(odd.val[1]);
}

// The four rows of a group, each as columns 0-7: `narrow` turns a sum into
// the 16-bit value the rows are transposed in.
template <typename Narrow>
inline void GroupRows(const Vec8& y, Narrow narrow, int16x8_t r[4]) {
    for (int i = 0; i < 4; ++i)
        r[i] = vcombine_s16(narrow(y.v[i]), narrow(y.v[4 + i]));
    Transpose4x2(r[0], r[1], r[2], r[3]);
}

// v >> 16, exact in 16 bits since v has 32; the last 2 bits of the shift
// come after the transpose.
inline int16x4_t HighHalf(int32x4_t v) { return vshrn_n_s32(v, 16); }

// The residual of v is (v >> 18) read as 16 bits, which it always fits.
template <int cols>
void ResidualRows(const Scratch& s, const Multipliers& m, int16_t* out, ptrdiff_t stride) {
    for (int g = 0; g < 2; ++g) {
        PassBarrier();
        int16x8_t r[4];
        GroupRows(RowGroup<cols>(s, g, m), HighHalf, r);
        for (int i = 0; i < 4; ++i)
            vst1q_s16(out + kGroupRows[g][i] * stride, vshrq_n_s16(r[i], 2));
    }
}

// The intra clamp of s = v >> 18 (-8192..8191 as 16 bits): 0..255 stays,
// 256..4095 gives 255, the rest 0. The first narrowing gives v >> 15 for v
// >= 0 and 0 below; read as signed 16 bits it is negative exactly when s is
// 4096 or more, so the second narrowing (by the remaining 3 bits, saturating
// to 0..255) gives 0 there and the clamp of s everywhere else.
inline int16x4_t IntraPattern(int32x4_t v) { return vreinterpret_s16_u16(vqshrun_n_s32(v, 15)); }

inline uint8x8_t IntraSamples(int16x8_t pattern) { return vqshrun_n_s16(pattern, 3); }

}  // namespace

void InvDctFixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    const Multipliers m = LoadMultipliers();
    Scratch s;
    ColumnHalf<8>(block, 0, m, &s);
    PassBarrier();
    ColumnHalf<8>(block, 1, m, &s);
    PassBarrier();
    ResidualRows<8>(s, m, out, stride);
}

// Reads only what the reference reads: rows 0-3 of columns 0 and 1, rows 0-1
// of column 2 and row 0 of column 3. Columns 4-7 are zero on entry and after
// the column pass.
void InvDct10FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    static const uint32_t kMasks[12] = {~0u, ~0u, ~0u, 0, ~0u, ~0u, 0, 0, ~0u, ~0u, 0, 0};
    const Multipliers m = LoadMultipliers();
    Vec8 x;
    x.v[0] = vld1q_s32(block);
    for (int k = 1; k < 4; ++k)
        x.v[k] = vandq_s32(vld1q_s32(block + 8 * k),
                           vreinterpretq_s32_u32(vld1q_u32(kMasks + 4 * (k - 1))));
    Vec8 y = Kernel<4>(x, m);
    Scratch s;
    for (int k = 0; k < 8; ++k)
        y.v[k] = vrshrq_n_s32(y.v[k], kColumnShift);
    StoreColumns(y, 0, &s);
    ResidualRows<4>(s, m, out, stride);
}

void InvDct1FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    // (4 * DC + 16) >> 5 in wrapping 32-bit arithmetic, kept to 16 bits.
    uint32_t dc = static_cast<uint32_t>(block[0]) << 2;
    int32x2_t value = vshr_n_s32(vadd_s32(vdup_n_s32(static_cast<int32_t>(dc)), vdup_n_s32(16)), 5);
    int16x8_t row = vdupq_lane_s16(vreinterpret_s16_s32(value), 0);
    for (int r = 0; r < 8; ++r)
        vst1q_s16(out + r * stride, row);
}

void InvDctFixedPointIntraNeon(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    const Multipliers m = LoadMultipliers();
    Scratch s;
    ColumnHalf<8>(block, 0, m, &s);
    PassBarrier();
    ColumnHalf<8>(block, 1, m, &s);
    PassBarrier();
    for (int g = 0; g < 2; ++g) {
        PassBarrier();
        int16x8_t r[4];
        GroupRows(RowGroup<8>(s, g, m), IntraPattern, r);
        for (int i = 0; i < 4; ++i)
            vst1_u8(out + kGroupRows[g][i] * stride, IntraSamples(r[i]));
    }
}
