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
//
// The full and intra entries run hand-scheduled passes (a whole half of a
// pass in q registers, no spills); the 10-coefficient entry, whose zero
// inputs leave a much smaller kernel, runs the same arithmetic as
// intrinsics.
#include "decoder/arm/IdctNeon.h"

#include <arm_neon.h>

namespace {

constexpr int kColumnShift = 11;

// The kernel's multipliers, two to a d register: products take their
// constant from a lane.
alignas(16) constexpr int32_t kMultipliers[12] = {4433, 10703, 10704, 9633,  2259,  2260,
                                                  2261, 6436,  6437,  11362, 11363, 0};

// Column-pass output for the row pass, in two groups of four rows: the rows
// of a group are two output pairs of the kernel (k and 7 - k), in the order
// of kGroupRows. Group g holds input column c of the row pass at
// kGroup * g + 4 * c, its four rows side by side.
constexpr int kGroup = 32;
constexpr int kGroupRows[2][4] = {{0, 7, 1, 6}, {2, 5, 3, 4}};

struct Scratch {
    int32_t v[64];
};

// The register plan of the hand-scheduled passes:
// - d0-d5 hold kMultipliers (a scalar operand of a 32-bit multiply must lie
//   in d0-d15).
// - q8-q15 take inputs 0-7 and leave with outputs 0, 7, 1, 6, 2, 5, 3, 4,
//   so that q8-q11 and q12-q15 are the two groups of the scratch layout.
// - q3-q7 are temporaries.
#define QV_IDCT_LOAD_MULTIPLIERS   \
    "vld1.32 {d0-d3}, [%[k]]!\n\t" \
    "vld1.32 {d4-d5}, [%[k]]\n\t"

#define QV_IDCT_KERNEL                      \
    "vadd.i32 q6, q8, q12\n\t"              \
    "vsub.i32 q7, q8, q12\n\t"              \
    "vshl.i32 q6, q6, #13\n\t" /* t0 */     \
    "vshl.i32 q7, q7, #13\n\t" /* t1 */     \
    "vmul.i32 q8, q10, d0[0]\n\t"           \
    "vmls.i32 q8, q14, d1[0]\n\t" /* t2 */  \
    "vmul.i32 q12, q14, d0[0]\n\t"          \
    "vmla.i32 q12, q10, d0[1]\n\t" /* t3 */ \
    "vadd.i32 q4, q6, q12\n\t"     /* e0 */ \
    "vsub.i32 q5, q6, q12\n\t"     /* e3 */ \
    "vadd.i32 q6, q7, q8\n\t"      /* e1 */ \
    "vsub.i32 q7, q7, q8\n\t"      /* e2 */ \
    "vmul.i32 q8, q9, d5[0]\n\t"            \
    "vmla.i32 q8, q11, d1[1]\n\t"           \
    "vmla.i32 q8, q13, d4[0]\n\t"           \
    "vmla.i32 q8, q15, d2[1]\n\t" /* o3 */  \
    "vmul.i32 q10, q9, d1[1]\n\t"           \
    "vmls.i32 q10, q11, d2[0]\n\t"          \
    "vmls.i32 q10, q13, d4[1]\n\t"          \
    "vmls.i32 q10, q15, d3[1]\n\t" /* o2 */ \
    "vmul.i32 q12, q9, d4[0]\n\t"           \
    "vmls.i32 q12, q11, d4[1]\n\t"          \
    "vmla.i32 q12, q13, d3[0]\n\t"          \
    "vmla.i32 q12, q15, d1[1]\n\t" /* o1 */ \
    "vmul.i32 q14, q9, d2[1]\n\t"           \
    "vmls.i32 q14, q11, d3[1]\n\t"          \
    "vmla.i32 q14, q13, d1[1]\n\t"          \
    "vmls.i32 q14, q15, d5[0]\n\t" /* o0 */ \
    "vsub.i32 q9, q4, q8\n\t"      /* 7 */  \
    "vadd.i32 q8, q4, q8\n\t"      /* 0 */  \
    "vsub.i32 q11, q6, q10\n\t"    /* 6 */  \
    "vadd.i32 q10, q6, q10\n\t"    /* 1 */  \
    "vsub.i32 q13, q7, q12\n\t"    /* 5 */  \
    "vadd.i32 q12, q7, q12\n\t"    /* 2 */  \
    "vsub.i32 q15, q5, q14\n\t"    /* 4 */  \
    "vadd.i32 q14, q5, q14\n\t"    /* 3 */

// A row group's outputs, narrowed by `narrow` into q4-q7 as columns k and
// k + 4 side by side, then 4x4-transposed in both halves: q4-q7 become the
// group's rows in lane order.
// clang-format off
#define QV_IDCT_ROWS_TO_Q4_Q7(narrow, bits)         \
    narrow " d8, q8, #" bits "\n\t"                 \
    narrow " d9, q15, #" bits "\n\t"                \
    narrow " d10, q10, #" bits "\n\t"               \
    narrow " d11, q13, #" bits "\n\t"               \
    narrow " d12, q12, #" bits "\n\t"               \
    narrow " d13, q11, #" bits "\n\t"               \
    narrow " d14, q14, #" bits "\n\t"               \
    narrow " d15, q9, #" bits "\n\t"                \
    "vtrn.16 q4, q5\n\t"                           \
    "vtrn.16 q6, q7\n\t"                           \
    "vtrn.32 q4, q6\n\t"                           \
    "vtrn.32 q5, q7\n\t"
// clang-format on

#define QV_IDCT_CLOBBERS                                                                           \
    "memory", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12",     \
        "d13", "d14", "d15", "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25", \
        "d26", "d27", "d28", "d29", "d30", "d31"

// Column pass on columns 4h..4h+3 (`column` is their top), stored into the
// scratch's two groups.
[[gnu::always_inline]] inline void ColumnHalf(const int32_t* column, Scratch* s, int h) {
    const int32_t* k = kMultipliers;
    int32_t* group0 = s->v + 16 * h;
    int32_t* group1 = s->v + kGroup + 16 * h;
    asm volatile(QV_IDCT_LOAD_MULTIPLIERS
                 "vld1.32 {d16-d17}, [%[b]], %[row]\n\t"
                 "vld1.32 {d18-d19}, [%[b]], %[row]\n\t"
                 "vld1.32 {d20-d21}, [%[b]], %[row]\n\t"
                 "vld1.32 {d22-d23}, [%[b]], %[row]\n\t"
                 "vld1.32 {d24-d25}, [%[b]], %[row]\n\t"
                 "vld1.32 {d26-d27}, [%[b]], %[row]\n\t"
                 "vld1.32 {d28-d29}, [%[b]], %[row]\n\t"
                 "vld1.32 {d30-d31}, [%[b]]\n\t" QV_IDCT_KERNEL
                 "vrshr.s32 q8, q8, #11\n\t"
                 "vrshr.s32 q9, q9, #11\n\t"
                 "vrshr.s32 q10, q10, #11\n\t"
                 "vrshr.s32 q11, q11, #11\n\t"
                 "vrshr.s32 q12, q12, #11\n\t"
                 "vrshr.s32 q13, q13, #11\n\t"
                 "vrshr.s32 q14, q14, #11\n\t"
                 "vrshr.s32 q15, q15, #11\n\t"
                 "vst4.32 {d16, d18, d20, d22}, [%[g0]]!\n\t"
                 "vst4.32 {d17, d19, d21, d23}, [%[g0]]\n\t"
                 "vst4.32 {d24, d26, d28, d30}, [%[g1]]!\n\t"
                 "vst4.32 {d25, d27, d29, d31}, [%[g1]]\n\t"
                 : [b] "+r"(column), [g0] "+r"(group0), [g1] "+r"(group1), [k] "+r"(k)
                 : [row] "r"(8 * sizeof(int32_t))
                 : QV_IDCT_CLOBBERS);
}

[[gnu::always_inline]] inline void ColumnPass(const int32_t* block, Scratch* s) {
    ColumnHalf(block, s, 0);
    ColumnHalf(block + 4, s, 1);
}

// Row pass of group g, up to the kernel's wrapped sums in q8-q15 (the row
// round added to input 0); `tail` narrows and stores them.
#define QV_IDCT_ROW_GROUP(tail)                                             \
    asm volatile(QV_IDCT_LOAD_MULTIPLIERS                                   \
                 "vld1.32 {d16-d19}, [%[x]]!\n\t"                           \
                 "vld1.32 {d20-d23}, [%[x]]!\n\t"                           \
                 "vld1.32 {d24-d27}, [%[x]]!\n\t"                           \
                 "vld1.32 {d28-d31}, [%[x]]\n\t"                            \
                 "vmov.i32 q3, #16\n\t"                                     \
                 "vadd.i32 q8, q8, q3\n\t" QV_IDCT_KERNEL tail              \
                 : [x] "+r"(x), [k] "+r"(k), [lo] "+r"(*lo), [hi] "+r"(*hi) \
                 : [down] "r"(down), [up] "r"(up)                           \
                 : QV_IDCT_CLOBBERS)

// Residual rows: (v >> 16) narrowed, the last 2 bits of the shift after
// the transpose; v >> 18 always fits 16 bits.
#define QV_IDCT_RESIDUAL_TAIL                 \
    QV_IDCT_ROWS_TO_Q4_Q7("vshrn.i32", "16")  \
    "vshr.s16 q4, q4, #2\n\t"                 \
    "vshr.s16 q5, q5, #2\n\t"                 \
    "vshr.s16 q6, q6, #2\n\t"                 \
    "vshr.s16 q7, q7, #2\n\t"                 \
    "vst1.16 {d8-d9}, [%[lo]], %[down]\n\t"   \
    "vst1.16 {d12-d13}, [%[lo]], %[down]\n\t" \
    "vst1.16 {d10-d11}, [%[hi]], %[up]\n\t"   \
    "vst1.16 {d14-d15}, [%[hi]], %[up]\n\t"

// Stores a group's rows in lane order: rows 0, 7, 1, 6, then 2, 5, 3, 4,
// so `lo` walks down from row 0 and `hi` up from row 7.
[[gnu::always_inline]] inline void ResidualGroup(const Scratch& s, int g, int16_t** lo,
                                                 int16_t** hi, ptrdiff_t stride) {
    const int32_t* x = s.v + kGroup * g;
    const int32_t* k = kMultipliers;
    const ptrdiff_t down = stride * static_cast<ptrdiff_t>(sizeof(int16_t));
    const ptrdiff_t up = -down;
    QV_IDCT_ROW_GROUP(QV_IDCT_RESIDUAL_TAIL);
}

// Intra samples: the clamp of s = v >> 18 (-8192..8191 as 16 bits) keeps
// 0..255, gives 255 for 256..4095 and 0 for the rest. The first narrowing
// gives v >> 15 for v >= 0 and 0 below; read as signed 16 bits it is
// negative exactly when s is 4096 or more, so the second narrowing (by the
// other 3 bits, saturating to 0..255) gives 0 there and the clamp of s
// everywhere else.
#define QV_IDCT_INTRA_TAIL                     \
    QV_IDCT_ROWS_TO_Q4_Q7("vqshrun.s32", "15") \
    "vqshrun.s16 d8, q4, #3\n\t"               \
    "vqshrun.s16 d10, q5, #3\n\t"              \
    "vqshrun.s16 d12, q6, #3\n\t"              \
    "vqshrun.s16 d14, q7, #3\n\t"              \
    "vst1.8 {d8}, [%[lo]], %[down]\n\t"        \
    "vst1.8 {d12}, [%[lo]], %[down]\n\t"       \
    "vst1.8 {d10}, [%[hi]], %[up]\n\t"         \
    "vst1.8 {d14}, [%[hi]], %[up]\n\t"

[[gnu::always_inline]] inline void IntraGroup(const Scratch& s, int g, uint8_t** lo, uint8_t** hi,
                                              ptrdiff_t stride) {
    const int32_t* x = s.v + kGroup * g;
    const int32_t* k = kMultipliers;
    const ptrdiff_t down = stride;
    const ptrdiff_t up = -stride;
    QV_IDCT_ROW_GROUP(QV_IDCT_INTRA_TAIL);
}

// The 10-coefficient kernel: inputs 4-7 are zero, and so are the row pass's
// inputs 4-7. Multipliers as in kMultipliers, two to a d register.
struct Multipliers {
    int32x2_t p0, p1, p2, p3, p4, p5;
};

inline Multipliers LoadMultipliers() {
    int32x4_t a = vld1q_s32(kMultipliers);
    int32x4_t b = vld1q_s32(kMultipliers + 4);
    int32x4_t c = vld1q_s32(kMultipliers + 8);
    return {vget_low_s32(a),  vget_high_s32(a), vget_low_s32(b),
            vget_high_s32(b), vget_low_s32(c),  vget_high_s32(c)};
}

struct Vec4 {
    int32x4_t v[4];
};

struct Vec8 {
    int32x4_t v[8];
};

// The kernel on four lanes of inputs 0-3, before the pass's shift.
inline Vec8 Kernel4(const Vec4& x, const Multipliers& m) {
    const int32x4_t t0 = vshlq_n_s32(x.v[0], 13);
    const int32x4_t t2 = vmulq_lane_s32(x.v[2], m.p0, 0);
    const int32x4_t t3 = vmulq_lane_s32(x.v[2], m.p0, 1);
    const int32x4_t e[4] = {vaddq_s32(t0, t3), vaddq_s32(t0, t2), vsubq_s32(t0, t2),
                            vsubq_s32(t0, t3)};
    const int32x4_t x1 = x.v[1], x3 = x.v[3];
    const int32x4_t o[4] = {
        vmlsq_lane_s32(vmulq_lane_s32(x1, m.p2, 1), x3, m.p3, 1),  // 2260, 6436
        vmlsq_lane_s32(vmulq_lane_s32(x1, m.p4, 0), x3, m.p4, 1),  // 6437, 11362
        vmlsq_lane_s32(vmulq_lane_s32(x1, m.p1, 1), x3, m.p2, 0),  // 9633, 2259
        vmlaq_lane_s32(vmulq_lane_s32(x1, m.p5, 0), x3, m.p1, 1),  // 11363, 9633
    };
    Vec8 y;
    for (int k = 0; k < 4; ++k) {
        y.v[k] = vaddq_s32(e[k], o[3 - k]);
        y.v[7 - k] = vsubq_s32(e[k], o[3 - k]);
    }
    return y;
}

// Keeps the compiler from interleaving the two row groups: each alone fits
// the sixteen q registers, both at once would spill.
inline void GroupBarrier() { asm volatile("" ::: "memory"); }

// Row pass of group g for the 10-coefficient entry, stored like
// ResidualGroup's.
void TenGroup(const Scratch& s, int g, const Multipliers& m, int16_t* out, ptrdiff_t stride) {
    Vec4 x;
    for (int c = 0; c < 4; ++c)
        x.v[c] = vld1q_s32(s.v + kGroup * g + 4 * c);
    x.v[0] = vaddq_s32(x.v[0], vdupq_n_s32(16));
    const Vec8 y = Kernel4(x, m);
    int16x8_t r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = vcombine_s16(vshrn_n_s32(y.v[i], 16), vshrn_n_s32(y.v[4 + i], 16));
    int16x8x2_t ab = vtrnq_s16(r[0], r[1]);
    int16x8x2_t cd = vtrnq_s16(r[2], r[3]);
    int32x4x2_t even =
        vtrnq_s32(vreinterpretq_s32_s16(ab.val[0]), vreinterpretq_s32_s16(cd.val[0]));
    int32x4x2_t odd = vtrnq_s32(vreinterpretq_s32_s16(ab.val[1]), vreinterpretq_s32_s16(cd.val[1]));
    const int32x4_t rows[4] = {even.val[0], odd.val[0], even.val[1], odd.val[1]};
    for (int i = 0; i < 4; ++i)
        vst1q_s16(out + kGroupRows[g][i] * stride, vshrq_n_s16(vreinterpretq_s16_s32(rows[i]), 2));
}

}  // namespace

void InvDctFixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    Scratch s;
    ColumnPass(block, &s);
    int16_t* lo = out;
    int16_t* hi = out + 7 * stride;
    ResidualGroup(s, 0, &lo, &hi, stride);
    ResidualGroup(s, 1, &lo, &hi, stride);
}

// Reads only what the reference reads: rows 0-3 of columns 0 and 1, rows 0-1
// of column 2 and row 0 of column 3. Columns 4-7 are zero on entry and after
// the column pass.
void InvDct10FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    static const uint32_t kMasks[12] = {~0u, ~0u, ~0u, 0, ~0u, ~0u, 0, 0, ~0u, ~0u, 0, 0};
    const Multipliers m = LoadMultipliers();
    Vec4 x;
    x.v[0] = vld1q_s32(block);
    for (int k = 1; k < 4; ++k)
        x.v[k] = vandq_s32(vld1q_s32(block + 8 * k),
                           vreinterpretq_s32_u32(vld1q_u32(kMasks + 4 * (k - 1))));
    Vec8 y = Kernel4(x, m);
    Scratch s;
    for (int g = 0; g < 2; ++g) {
        const int* r = kGroupRows[g];
        int32x4x4_t tile = {
            {vrshrq_n_s32(y.v[r[0]], kColumnShift), vrshrq_n_s32(y.v[r[1]], kColumnShift),
             vrshrq_n_s32(y.v[r[2]], kColumnShift), vrshrq_n_s32(y.v[r[3]], kColumnShift)}};
        vst4q_s32(s.v + kGroup * g, tile);
    }
    GroupBarrier();
    TenGroup(s, 0, m, out, stride);
    GroupBarrier();
    TenGroup(s, 1, m, out, stride);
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
    Scratch s;
    ColumnPass(block, &s);
    uint8_t* lo = out;
    uint8_t* hi = out + 7 * stride;
    IntraGroup(s, 0, &lo, &hi, stride);
    IntraGroup(s, 1, &lo, &hi, stride);
}
