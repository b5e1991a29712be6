// NEON versions of the inverse DCT entry points. On 32-bit ARM this unit
// alone is built with -mfpu=neon, and its passes are the ARMv7 assembly
// below; AArch64 takes the same kernel in intrinsics
// (decoder/arm/IdctKernelA64.h).
//
// The transform works in 32-bit lanes, whose arithmetic wraps like the
// reference's. A sum of products with integer constants has the same value
// modulo 2^32 however it is grouped, so the kernel uses the flattened form
// of the factorisation (one product per input and output, no shared sums),
// and terms of inputs known to be zero may be left out: every input gives
// the reference's bytes, extreme ones included. Only the shifts are not
// ring operations; they stay where the reference has them.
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
// The column pass has lanes for columns, one half (four columns) at a time;
// it stores 4x4-transposed into a scratch area, so that the row pass has
// lanes for rows. Each half of a pass is one hand-scheduled block that
// keeps its eight vectors in q registers from load to store.
#include "decoder/arm/IdctNeon.h"

#include <arm_neon.h>

#if defined(__aarch64__)
#include "decoder/arm/IdctKernelA64.h"

namespace {

// Rows 0-3 (kLowRows) or 0-7 of columns 0-3 (kLowColumns) or 0-7 of a block
// set to zero.
template <bool kLowRows, bool kLowColumns>
[[gnu::always_inline]] inline void ClearShape(int32_t* block) {
    const int32x4_t zero = vdupq_n_s32(0);
    for (int r = 0; r < (kLowRows ? 4 : 8); ++r) {
        vst1q_s32(block + 8 * r, zero);
        if (!kLowColumns)
            vst1q_s32(block + 8 * r + 4, zero);
    }
}

}  // namespace

#else

namespace {

// The kernel's multipliers, two to a d register: products take their
// constant from a lane.
alignas(16) constexpr int32_t kMultipliers[12] = {4433, 10703, 10704, 9633,  2259,  2260,
                                                  2261, 6436,  6437,  11362, 11363, 0};

// Column-pass output in two groups of rows, 0, 7, 1, 6 and 2, 5, 3, 4 (two
// output pairs k, 7 - k each): group g holds input column c of the row pass
// at kGroup * g + 4 * c, its four rows side by side.
constexpr int kGroup = 32;

struct Scratch {
    int32_t v[64];
};

// clang-format off
// The register plan: d0-d5 hold kMultipliers (a scalar operand of a 32-bit
// multiply must lie in d0-d15); q8-q15 take inputs 0-7 and leave with
// outputs 0, 7, 1, 6, 2, 5, 3, 4 (the two groups of the scratch layout);
// q3-q7 are temporaries.
#define QV_IDCT_LOAD_MULTIPLIERS   \
    "vld1.32 {d0-d3}, [%[k]]!\n\t" \
    "vld1.32 {d4-d5}, [%[k]]\n\t"

// Even part: e0..e3 (q4, q6, q7, q5) from inputs 0, 2, 4, 6.
#define QV_IDCT_EVEN8                         \
    "vadd.i32 q6, q8, q12\n\t"                \
    "vsub.i32 q7, q8, q12\n\t"                \
    "vshl.i32 q6, q6, #13\n\t"   /* t0 */     \
    "vshl.i32 q7, q7, #13\n\t"   /* t1 */     \
    "vmul.i32 q8, q10, d0[0]\n\t"             \
    "vmls.i32 q8, q14, d1[0]\n\t" /* t2 */    \
    "vmul.i32 q12, q14, d0[0]\n\t"            \
    "vmla.i32 q12, q10, d0[1]\n\t" /* t3 */   \
    "vadd.i32 q4, q6, q12\n\t"                \
    "vsub.i32 q5, q6, q12\n\t"                \
    "vadd.i32 q6, q7, q8\n\t"                 \
    "vsub.i32 q7, q7, q8\n\t"

// Odd part: o3, o2, o1, o0 (q8, q10, q12, q14) from inputs 1, 3, 5, 7.
#define QV_IDCT_ODD8                          \
    "vmul.i32 q8, q9, d5[0]\n\t"              \
    "vmla.i32 q8, q11, d1[1]\n\t"             \
    "vmla.i32 q8, q13, d4[0]\n\t"             \
    "vmla.i32 q8, q15, d2[1]\n\t"             \
    "vmul.i32 q10, q9, d1[1]\n\t"             \
    "vmls.i32 q10, q11, d2[0]\n\t"            \
    "vmls.i32 q10, q13, d4[1]\n\t"            \
    "vmls.i32 q10, q15, d3[1]\n\t"            \
    "vmul.i32 q12, q9, d4[0]\n\t"             \
    "vmls.i32 q12, q11, d4[1]\n\t"            \
    "vmla.i32 q12, q13, d3[0]\n\t"            \
    "vmla.i32 q12, q15, d1[1]\n\t"            \
    "vmul.i32 q14, q9, d2[1]\n\t"             \
    "vmls.i32 q14, q11, d3[1]\n\t"            \
    "vmla.i32 q14, q13, d1[1]\n\t"            \
    "vmls.i32 q14, q15, d5[0]\n\t"

// The same two parts when inputs 4-7 are zero.
#define QV_IDCT_EVEN4                         \
    "vshl.i32 q6, q8, #13\n\t"   /* t0 = t1 */ \
    "vmul.i32 q12, q10, d0[1]\n\t" /* t3 */   \
    "vmul.i32 q13, q10, d0[0]\n\t" /* t2 */   \
    "vadd.i32 q4, q6, q12\n\t"                \
    "vsub.i32 q5, q6, q12\n\t"                \
    "vsub.i32 q7, q6, q13\n\t"                \
    "vadd.i32 q6, q6, q13\n\t"

#define QV_IDCT_ODD4                          \
    "vmul.i32 q8, q9, d5[0]\n\t"              \
    "vmla.i32 q8, q11, d1[1]\n\t"             \
    "vmul.i32 q10, q9, d1[1]\n\t"             \
    "vmls.i32 q10, q11, d2[0]\n\t"            \
    "vmul.i32 q12, q9, d4[0]\n\t"             \
    "vmls.i32 q12, q11, d4[1]\n\t"            \
    "vmul.i32 q14, q9, d2[1]\n\t"             \
    "vmls.i32 q14, q11, d3[1]\n\t"

// Outputs k and 7 - k: e_k plus and minus o_(3 - k).
#define QV_IDCT_OUTPUTS                       \
    "vsub.i32 q9, q4, q8\n\t"                 \
    "vadd.i32 q8, q4, q8\n\t"                 \
    "vsub.i32 q11, q6, q10\n\t"               \
    "vadd.i32 q10, q6, q10\n\t"               \
    "vsub.i32 q13, q7, q12\n\t"               \
    "vadd.i32 q12, q7, q12\n\t"               \
    "vsub.i32 q15, q5, q14\n\t"               \
    "vadd.i32 q14, q5, q14\n\t"

#define QV_IDCT_KERNEL8 QV_IDCT_EVEN8 QV_IDCT_ODD8 QV_IDCT_OUTPUTS
#define QV_IDCT_KERNEL4 QV_IDCT_EVEN4 QV_IDCT_ODD4 QV_IDCT_OUTPUTS

// Rows of a column half, `row` bytes apart.
#define QV_IDCT_COLUMN_INPUTS4                \
    "vld1.32 {d16-d17}, [%[b]], %[row]\n\t"   \
    "vld1.32 {d18-d19}, [%[b]], %[row]\n\t"   \
    "vld1.32 {d20-d21}, [%[b]], %[row]\n\t"   \
    "vld1.32 {d22-d23}, [%[b]], %[row]\n\t"

#define QV_IDCT_COLUMN_INPUTS8                \
    QV_IDCT_COLUMN_INPUTS4                    \
    "vld1.32 {d24-d25}, [%[b]], %[row]\n\t"   \
    "vld1.32 {d26-d27}, [%[b]], %[row]\n\t"   \
    "vld1.32 {d28-d29}, [%[b]], %[row]\n\t"   \
    "vld1.32 {d30-d31}, [%[b]]\n\t"

// The column shift, and the stores into the scratch's two groups.
#define QV_IDCT_COLUMN_OUTPUTS                \
    "vrshr.s32 q8, q8, #11\n\t"               \
    "vrshr.s32 q9, q9, #11\n\t"               \
    "vrshr.s32 q10, q10, #11\n\t"             \
    "vrshr.s32 q11, q11, #11\n\t"             \
    "vrshr.s32 q12, q12, #11\n\t"             \
    "vrshr.s32 q13, q13, #11\n\t"             \
    "vrshr.s32 q14, q14, #11\n\t"             \
    "vrshr.s32 q15, q15, #11\n\t"             \
    "vst4.32 {d16, d18, d20, d22}, [%[g0]]!\n\t" \
    "vst4.32 {d17, d19, d21, d23}, [%[g0]]\n\t"  \
    "vst4.32 {d24, d26, d28, d30}, [%[g1]]!\n\t" \
    "vst4.32 {d25, d27, d29, d31}, [%[g1]]\n\t"

// Whether q8-q15 are all zero: sets Z.
#define QV_IDCT_TEST_ZERO                     \
    "vorr q3, q8, q9\n\t"                     \
    "vorr q4, q10, q11\n\t"                   \
    "vorr q5, q12, q13\n\t"                   \
    "vorr q6, q14, q15\n\t"                   \
    "vorr q3, q3, q4\n\t"                     \
    "vorr q5, q5, q6\n\t"                     \
    "vorr q3, q3, q5\n\t"                     \
    "vorr d6, d6, d7\n\t"                     \
    "vmov %[any], %[other], d6\n\t"           \
    "orrs %[any], %[any], %[other]\n\t"

// A row group's inputs 0-7 or 0-3, with the row round added to input 0.
#define QV_IDCT_ROW_INPUTS4                   \
    "vld1.32 {d16-d19}, [%[x]]!\n\t"          \
    "vld1.32 {d20-d23}, [%[x]]!\n\t"

#define QV_IDCT_ROW_INPUTS8                   \
    QV_IDCT_ROW_INPUTS4                       \
    "vld1.32 {d24-d27}, [%[x]]!\n\t"          \
    "vld1.32 {d28-d31}, [%[x]]\n\t"

#define QV_IDCT_ROW_ROUND "vmov.i32 q3, #16\n\t" "vadd.i32 q8, q8, q3\n\t"

// The outputs narrowed by `narrow` into q4-q7 as columns k and k + 4 side
// by side, then 4x4-transposed in both halves: q4-q7 become the group's
// rows in lane order.
#define QV_IDCT_ROWS_TO_Q4_Q7(narrow, bits)   \
    narrow " d8, q8, #" bits "\n\t"           \
    narrow " d9, q15, #" bits "\n\t"          \
    narrow " d10, q10, #" bits "\n\t"         \
    narrow " d11, q13, #" bits "\n\t"         \
    narrow " d12, q12, #" bits "\n\t"         \
    narrow " d13, q11, #" bits "\n\t"         \
    narrow " d14, q14, #" bits "\n\t"         \
    narrow " d15, q9, #" bits "\n\t"          \
    "vtrn.16 q4, q5\n\t"                      \
    "vtrn.16 q6, q7\n\t"                      \
    "vtrn.32 q4, q6\n\t"                      \
    "vtrn.32 q5, q7\n\t"

// Residual rows: (v >> 16) narrowed, the last 2 bits of the shift after
// the transpose; v >> 18 always fits 16 bits. The rows go out in lane
// order, `lo` walking down from row 0 and `hi` up from row 7.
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

#define QV_IDCT_CLOBBERS                                                                  \
    "memory", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11",   \
    "d12", "d13", "d14", "d15", "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23",   \
    "d24", "d25", "d26", "d27", "d28", "d29", "d30", "d31"

// One row group: `x` its scratch inputs, `lo` and `hi` the output rows.
#define QV_IDCT_ROW_GROUP(inputs, kernel, tail)                                     \
    asm volatile(QV_IDCT_LOAD_MULTIPLIERS inputs QV_IDCT_ROW_ROUND kernel tail      \
                 : [x] "+r"(x), [k] "+r"(k), [lo] "+r"(*lo), [hi] "+r"(*hi)         \
                 : [down] "r"(down), [up] "r"(up)                                   \
                 : QV_IDCT_CLOBBERS)

// clang-format on

// Column pass on the four columns whose top is `column`, all eight rows.
[[gnu::always_inline]] inline void ColumnHalf(const int32_t* column, int32_t* g0, int32_t* g1) {
    const int32_t* k = kMultipliers;
    asm volatile(QV_IDCT_LOAD_MULTIPLIERS QV_IDCT_COLUMN_INPUTS8 QV_IDCT_KERNEL8
                     QV_IDCT_COLUMN_OUTPUTS
                 : [b] "+r"(column), [g0] "+r"(g0), [g1] "+r"(g1), [k] "+r"(k)
                 : [row] "r"(8 * sizeof(int32_t))
                 : QV_IDCT_CLOBBERS);
}

// The same, unless the four columns are all zero (then nothing is stored
// and the row pass reads only inputs 0-3); returns whether they were.
[[gnu::always_inline]] inline bool ColumnHalfUnlessZero(const int32_t* column, int32_t* g0,
                                                        int32_t* g1) {
    const int32_t* k = kMultipliers;
    uint32_t any;
    uint32_t other;
    asm volatile(QV_IDCT_COLUMN_INPUTS8 QV_IDCT_TEST_ZERO
                 "beq 1f\n\t" QV_IDCT_LOAD_MULTIPLIERS QV_IDCT_KERNEL8 QV_IDCT_COLUMN_OUTPUTS
                 "1:\n\t"
                 : [b] "+r"(column), [g0] "+r"(g0), [g1] "+r"(g1), [k] "+r"(k),
                   [any] "=&r"(any), [other] "=&r"(other)
                 : [row] "r"(8 * sizeof(int32_t))
                 : "cc", QV_IDCT_CLOBBERS);
    return any == 0;
}

// The same for four columns whose rows 4-7 are zero: only rows 0-3 are
// read and their terms alone taken.
[[gnu::always_inline]] inline void LowColumnHalf(const int32_t* column, int32_t* g0,
                                                 int32_t* g1) {
    const int32_t* k = kMultipliers;
    asm volatile(QV_IDCT_COLUMN_INPUTS4 QV_IDCT_LOAD_MULTIPLIERS QV_IDCT_KERNEL4
                     QV_IDCT_COLUMN_OUTPUTS
                 : [b] "+r"(column), [g0] "+r"(g0), [g1] "+r"(g1), [k] "+r"(k)
                 : [row] "r"(8 * sizeof(int32_t))
                 : QV_IDCT_CLOBBERS);
}

// The 10-coefficient column pass: columns 0-3 of rows 0-3, reading only the
// positions the reference reads (row 1 of column 3, rows 2-3 of columns 2
// and 3 are masked off).
[[gnu::always_inline]] inline void TenColumns(const int32_t* column, int32_t* g0, int32_t* g1) {
    alignas(16) static constexpr uint32_t kMasks[12] = {~0u, ~0u, ~0u, 0, ~0u, ~0u,
                                                        0,   0,   ~0u, ~0u, 0, 0};
    const int32_t* k = kMultipliers;
    const uint32_t* masks = kMasks;
    asm volatile(QV_IDCT_COLUMN_INPUTS4
                 "vld1.32 {d8-d11}, [%[m]]!\n\t"
                 "vld1.32 {d12-d13}, [%[m]]\n\t"
                 "vand q9, q9, q4\n\t"
                 "vand q10, q10, q5\n\t"
                 "vand q11, q11, q6\n\t" QV_IDCT_LOAD_MULTIPLIERS QV_IDCT_KERNEL4
                     QV_IDCT_COLUMN_OUTPUTS
                 : [b] "+r"(column), [g0] "+r"(g0), [g1] "+r"(g1), [k] "+r"(k), [m] "+r"(masks)
                 : [row] "r"(8 * sizeof(int32_t))
                 : QV_IDCT_CLOBBERS);
}

// Row group g on `cols` inputs (4 when inputs 4-7 are zero), as residuals
// (int16) or as intra samples (bytes).
template <int cols, typename Out>
[[gnu::always_inline]] inline void RowGroup(const Scratch& s, int g, Out** lo, Out** hi,
                                            ptrdiff_t stride) {
    const int32_t* x = s.v + kGroup * g;
    const int32_t* k = kMultipliers;
    const ptrdiff_t down = stride * static_cast<ptrdiff_t>(sizeof(Out));
    const ptrdiff_t up = -down;
    if constexpr (cols == 8 && sizeof(Out) == 1)
        QV_IDCT_ROW_GROUP(QV_IDCT_ROW_INPUTS8, QV_IDCT_KERNEL8, QV_IDCT_INTRA_TAIL);
    else if constexpr (cols == 8)
        QV_IDCT_ROW_GROUP(QV_IDCT_ROW_INPUTS8, QV_IDCT_KERNEL8, QV_IDCT_RESIDUAL_TAIL);
    else if constexpr (sizeof(Out) == 1)
        QV_IDCT_ROW_GROUP(QV_IDCT_ROW_INPUTS4, QV_IDCT_KERNEL4, QV_IDCT_INTRA_TAIL);
    else
        QV_IDCT_ROW_GROUP(QV_IDCT_ROW_INPUTS4, QV_IDCT_KERNEL4, QV_IDCT_RESIDUAL_TAIL);
}

template <int cols, typename Out>
[[gnu::always_inline]] inline void RowPass(const Scratch& s, Out* out, ptrdiff_t stride) {
    Out* lo = out;
    Out* hi = out + 7 * stride;
    RowGroup<cols>(s, 0, &lo, &hi, stride);
    RowGroup<cols>(s, 1, &lo, &hi, stride);
}

// The transform of a block of the shape kLowRows / kLowColumns (rows or
// columns 4-7 zero): the column pass of the left half, of the right half
// unless it is zero, each on the rows the shape leaves, then the row pass on
// the inputs it leaves.
template <bool kLowRows, bool kLowColumns, typename Out>
[[gnu::always_inline]] inline void Transform(const int32_t* block, Out* out, ptrdiff_t stride) {
    Scratch s;
    if (kLowRows)
        LowColumnHalf(block, s.v, s.v + kGroup);
    else
        ColumnHalf(block, s.v, s.v + kGroup);
    if (kLowColumns) {
        RowPass<4>(s, out, stride);
        return;
    }
    if (kLowRows)
        LowColumnHalf(block + 4, s.v + 16, s.v + kGroup + 16);
    else
        ColumnHalf(block + 4, s.v + 16, s.v + kGroup + 16);
    RowPass<8>(s, out, stride);
}

// Any block: a late last scan position still leaves many a block with
// columns 4-7 zero (RUNs skip them), which the column pass of that half
// finds on its loaded inputs for a few instructions, then taking the row
// pass on inputs 0-3.
template <typename Out>
[[gnu::always_inline]] inline void TransformAny(const int32_t* block, Out* out,
                                                ptrdiff_t stride) {
    Scratch s;
    ColumnHalf(block, s.v, s.v + kGroup);
    if (ColumnHalfUnlessZero(block + 4, s.v + 16, s.v + kGroup + 16))
        RowPass<4>(s, out, stride);
    else
        RowPass<8>(s, out, stride);
}

// Rows 0-3 (kLowRows) or 0-7 of columns 0-3 (kLowColumns) or 0-7 of a block
// (16-byte aligned) set to zero: whole rows 32 bytes a store, half rows 16.
template <bool kLowRows, bool kLowColumns>
[[gnu::always_inline]] inline void ClearShape(int32_t* block) {
    // clang-format off
    if constexpr (!kLowColumns && !kLowRows)
        asm volatile("vmov.i32 q8, #0\n\t"
                     "vmov.i32 q9, #0\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]\n\t"
                     : [b] "+r"(block) : : "memory", "d16", "d17", "d18", "d19");
    else if constexpr (!kLowColumns)
        asm volatile("vmov.i32 q8, #0\n\t"
                     "vmov.i32 q9, #0\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]!\n\t"
                     "vst1.32 {d16-d19}, [%[b] :128]\n\t"
                     : [b] "+r"(block) : : "memory", "d16", "d17", "d18", "d19");
    else if constexpr (!kLowRows)
        asm volatile("vmov.i32 q8, #0\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128]\n\t"
                     : [b] "+r"(block) : [row] "r"(8 * sizeof(int32_t)) : "memory", "d16", "d17");
    else
        asm volatile("vmov.i32 q8, #0\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128], %[row]\n\t"
                     "vst1.32 {d16-d17}, [%[b] :128]\n\t"
                     : [b] "+r"(block) : [row] "r"(8 * sizeof(int32_t)) : "memory", "d16", "d17");
    // clang-format on
}

// Columns 4-7 are zero on entry and after the column pass.
[[gnu::always_inline]] inline void TenTransform(const int32_t* block, int16_t* out,
                                                ptrdiff_t stride) {
    Scratch s;
    TenColumns(block, s.v, s.v + kGroup);
    RowPass<4>(s, out, stride);
}

}  // namespace

#endif

namespace {

// The transform of a block of the shape kLowRows / kLowColumns, expanded in
// each entry that takes it.
template <bool kLowRows, bool kLowColumns, typename Out>
[[gnu::always_inline]] inline void TransformShape(const int32_t* block, Out* out,
                                                  ptrdiff_t stride) {
    if constexpr (!kLowRows && !kLowColumns)
        TransformAny(block, out, stride);
    else
        Transform<kLowRows, kLowColumns>(block, out, stride);
}

}  // namespace

template <bool kLowRows, bool kLowColumns>
void InvDctShapeNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    TransformShape<kLowRows, kLowColumns>(block, out, stride);
}

template <bool kLowRows, bool kLowColumns>
void InvDctIntraShapeNeon(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    TransformShape<kLowRows, kLowColumns>(block, out, stride);
}

template <bool kLowRows, bool kLowColumns>
void InvDctIntraClearShapeNeon(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    TransformShape<kLowRows, kLowColumns>(block, out, stride);
    ClearShape<kLowRows, kLowColumns>(block);
}

template void InvDctShapeNeon<false, false>(int32_t*, int16_t*, ptrdiff_t);
template void InvDctShapeNeon<true, false>(int32_t*, int16_t*, ptrdiff_t);
template void InvDctShapeNeon<false, true>(int32_t*, int16_t*, ptrdiff_t);
template void InvDctShapeNeon<true, true>(int32_t*, int16_t*, ptrdiff_t);
template void InvDctIntraShapeNeon<false, false>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraShapeNeon<true, false>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraShapeNeon<false, true>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraShapeNeon<true, true>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraClearShapeNeon<false, false>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraClearShapeNeon<true, false>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraClearShapeNeon<false, true>(int32_t*, uint8_t*, ptrdiff_t);
template void InvDctIntraClearShapeNeon<true, true>(int32_t*, uint8_t*, ptrdiff_t);

void InvDct10FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    TenTransform(block, out, stride);
}

void InvDct1FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    // (4 * DC + 16) >> 5 in wrapping 32-bit arithmetic, kept to 16 bits.
    uint32_t dc = static_cast<uint32_t>(block[0]) << 2;
    int32x2_t value = vshr_n_s32(vadd_s32(vdup_n_s32(static_cast<int32_t>(dc)), vdup_n_s32(16)), 5);
    int16x8_t row = vdupq_lane_s16(vreinterpret_s16_s32(value), 0);
    for (int r = 0; r < 8; ++r)
        vst1q_s16(out + r * stride, row);
}
