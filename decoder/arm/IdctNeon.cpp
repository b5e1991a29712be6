// NEON versions of the inverse DCT entry points. This unit alone is built
// with -mfpu=neon.
//
// The transform stays in 32-bit lanes throughout: its arithmetic is defined
// as 32-bit two's complement that wraps, and NEON's integer lanes wrap the
// same way, so every input gives the reference's bytes, extreme ones
// included. The column pass works on four columns per vector (lanes are
// columns, the eight vectors are the rows); the row pass on four rows per
// vector after a transpose. No zero shortcut is taken: within the input
// domain (coefficients in -2048..2047) each of the reference's shortcuts
// gives what the kernel gives, and the intra clamp of a shortcut row agrees
// with the 16-bit pattern rule, because such a row's value lies within
// -2048..2047. The SSE units rely on the same.
#include "decoder/arm/IdctNeon.h"

#include <arm_neon.h>

namespace {

constexpr int32_t kColumnRound = 1 << 10;
constexpr int kColumnShift = 11;
constexpr int32_t kRowRound = 1 << 17;
constexpr int kRowShift = 18;

struct Vec8 {
    int32x4_t v[8];
};

// The kernel's constants, four to a vector, so that every product takes its
// multiplier from a register lane instead of materialising it.
struct Constants {
    int32x2_t z1, t23, z5, s12, s34, o01, o23;
};

inline Constants LoadConstants() {
    static const int32_t kValues[14] = {4433,  0,      -15137, 6270,  9633,  0,     -7373,
                                        -20995, -16069, -3196, 2446, 16819, 25172, 12299};
    Constants k;
    k.z1 = vld1_s32(kValues);
    k.t23 = vld1_s32(kValues + 2);
    k.z5 = vld1_s32(kValues + 4);
    k.s12 = vld1_s32(kValues + 6);
    k.s34 = vld1_s32(kValues + 8);
    k.o01 = vld1_s32(kValues + 10);
    k.o23 = vld1_s32(kValues + 12);
    return k;
}

// One-dimensional 8-point kernel on four independent lanes: `x` in order of
// frequency, the result in order of position, before the final shift.
inline Vec8 Butterflies(const Vec8& x, int32_t round, const Constants& k) {
    const int32x4_t* in = x.v;
    int32x4_t z1 = vmulq_lane_s32(vaddq_s32(in[2], in[6]), k.z1, 0);
    int32x4_t t2 = vmlaq_lane_s32(z1, in[6], k.t23, 0);
    int32x4_t t3 = vmlaq_lane_s32(z1, in[2], k.t23, 1);
    int32x4_t r = vdupq_n_s32(round);
    int32x4_t t0 = vaddq_s32(vshlq_n_s32(vaddq_s32(in[0], in[4]), 13), r);
    int32x4_t t1 = vaddq_s32(vshlq_n_s32(vsubq_s32(in[0], in[4]), 13), r);
    int32x4_t e0 = vaddq_s32(t0, t3);
    int32x4_t e3 = vsubq_s32(t0, t3);
    int32x4_t e1 = vaddq_s32(t1, t2);
    int32x4_t e2 = vsubq_s32(t1, t2);

    int32x4_t s1 = vaddq_s32(in[7], in[1]);
    int32x4_t s2 = vaddq_s32(in[5], in[3]);
    int32x4_t s3 = vaddq_s32(in[7], in[3]);
    int32x4_t s4 = vaddq_s32(in[5], in[1]);
    int32x4_t z5 = vmulq_lane_s32(vaddq_s32(s3, s4), k.z5, 0);
    s1 = vmulq_lane_s32(s1, k.s12, 0);
    s2 = vmulq_lane_s32(s2, k.s12, 1);
    s3 = vmlaq_lane_s32(z5, s3, k.s34, 0);
    s4 = vmlaq_lane_s32(z5, s4, k.s34, 1);
    int32x4_t o0 = vmlaq_lane_s32(vaddq_s32(s1, s3), in[7], k.o01, 0);
    int32x4_t o1 = vmlaq_lane_s32(vaddq_s32(s2, s4), in[5], k.o01, 1);
    int32x4_t o2 = vmlaq_lane_s32(vaddq_s32(s2, s3), in[3], k.o23, 0);
    int32x4_t o3 = vmlaq_lane_s32(vaddq_s32(s1, s4), in[1], k.o23, 1);

    Vec8 y;
    y.v[0] = vaddq_s32(e0, o3);
    y.v[7] = vsubq_s32(e0, o3);
    y.v[1] = vaddq_s32(e1, o2);
    y.v[6] = vsubq_s32(e1, o2);
    y.v[2] = vaddq_s32(e2, o1);
    y.v[5] = vsubq_s32(e2, o1);
    y.v[3] = vaddq_s32(e3, o0);
    y.v[4] = vsubq_s32(e3, o0);
    return y;
}

// Column pass on four columns (the result keeps 2 fraction bits).
inline Vec8 Columns(const Vec8& x) {
    Vec8 y = Butterflies(x, kColumnRound, LoadConstants());
    for (int k = 0; k < 8; ++k)
        y.v[k] = vshrq_n_s32(y.v[k], kColumnShift);
    return y;
}

// Row pass on four rows (lanes are rows, vector k is input column k).
inline Vec8 Rows(const Vec8& x) {
    Vec8 y = Butterflies(x, kRowRound, LoadConstants());
    for (int k = 0; k < 8; ++k)
        y.v[k] = vshrq_n_s32(y.v[k], kRowShift);
    return y;
}

// The column pass's output, laid out for the row pass: column pass half h
// (columns 4h..4h+3) stores its rows 0-3 and 4-7 interleaved by four, so
// that the four values of column c in rows 4g..4g+3 lie next to each other
// at kHalf * h + kGroup * g + 4 * (c - 4h).
constexpr int kGroup = 16;
constexpr int kHalf = 32;

struct Scratch {
    int32_t v[64];
};

inline void StoreColumns(const Vec8& y, int half, Scratch* s) {
    int32x4x4_t top = {{y.v[0], y.v[1], y.v[2], y.v[3]}};
    int32x4x4_t bottom = {{y.v[4], y.v[5], y.v[6], y.v[7]}};
    vst4q_s32(s->v + kHalf * half, top);
    vst4q_s32(s->v + kHalf * half + kGroup, bottom);
}

// Column pass of one half, reading its first kRows rows (the rest are known
// to be zero, so their terms fold away).
template <int kRows>
void ColumnHalf(const int32_t* block, int half, Scratch* s) {
    Vec8 x;
    for (int k = 0; k < 8; ++k)
        x.v[k] = k < kRows ? vld1q_s32(block + 8 * k + 4 * half) : vdupq_n_s32(0);
    StoreColumns(Columns(x), half, s);
}

// Where a block's coefficients lie: rows 4-7 all zero (low rows), columns
// 4-7 all zero (low columns). Terms known to be zero add nothing, wrapped or
// not, so a transform that leaves them out gives the full one's values; and
// the column pass of an all-zero half gives zeros, so it is not run.
struct Shape {
    bool low_rows;
    bool low_columns;
};

inline bool AllZero(int32x4_t v) {
    const uint32x2_t folded = vorr_u32(vget_low_u32(vreinterpretq_u32_s32(v)),
                                       vget_high_u32(vreinterpretq_u32_s32(v)));
    return (vget_lane_u32(folded, 0) | vget_lane_u32(folded, 1)) == 0;
}

inline Shape ShapeOf(const int32_t* block) {
    int32x4_t high_columns = vld1q_s32(block + 4);
    for (int r = 1; r < 8; ++r)
        high_columns = vorrq_s32(high_columns, vld1q_s32(block + 8 * r + 4));
    int32x4_t high_rows = vorrq_s32(vld1q_s32(block + 32), vld1q_s32(block + 40));
    high_rows = vorrq_s32(high_rows, vorrq_s32(vld1q_s32(block + 48), vld1q_s32(block + 56)));
    high_rows = vorrq_s32(high_rows, vorrq_s32(vld1q_s32(block + 36), vld1q_s32(block + 44)));
    high_rows = vorrq_s32(high_rows, vorrq_s32(vld1q_s32(block + 52), vld1q_s32(block + 60)));
    return {AllZero(high_rows), AllZero(high_columns)};
}

// The column pass of a block of shape <kRows, kHalves>: kRows 4 when rows
// 4-7 are zero, kHalves 1 when columns 4-7 are.
template <int kRows, int kHalves>
void ColumnPass(const int32_t* block, Scratch* s) {
    ColumnHalf<kRows>(block, 0, s);
    if (kHalves == 2)
        ColumnHalf<kRows>(block, 1, s);
}

// Row-pass inputs of rows 4g..4g+3; `halves` is 1 when columns 4-7 are
// known to be zero.
template <int halves>
inline Vec8 RowInputs(const Scratch& s, int g) {
    Vec8 x;
    for (int c = 0; c < 8; ++c)
        x.v[c] = c / 4 < halves ? vld1q_s32(s.v + kHalf * (c / 4) + kGroup * g + 4 * (c % 4))
                                : vdupq_n_s32(0);
    return x;
}

// Four output rows as the low 16 bits of each value: row i is v[i]
// (columns 0-3) and v[4 + i] (columns 4-7).
struct Narrow {
    int16x4_t v[8];
};

// 4x4 transpose of 16-bit values: a..d become rows 0..3 of the
// transposed block.
inline void Transpose4(int16x4_t& a, int16x4_t& b, int16x4_t& c, int16x4_t& d) {
    int16x4x2_t ab = vtrn_s16(a, b);
    int16x4x2_t cd = vtrn_s16(c, d);
    int32x2x2_t even = vtrn_s32(vreinterpret_s32_s16(ab.val[0]), vreinterpret_s32_s16(cd.val[0]));
    int32x2x2_t odd = vtrn_s32(vreinterpret_s32_s16(ab.val[1]), vreinterpret_s32_s16(cd.val[1]));
    a = vreinterpret_s16_s32(even.val[0]);
    b = vreinterpret_s16_s32(odd.val[0]);
    c = vreinterpret_s16_s32(even.val[1]);
    d = vreinterpret_s16_s32(odd.val[1]);
}

// Output rows 4g..4g+3 of the row pass.
template <int halves>
inline Narrow RowGroup(const Scratch& s, int g) {
    Vec8 y = Rows(RowInputs<halves>(s, g));
    Narrow n;
    for (int k = 0; k < 8; ++k)
        n.v[k] = vmovn_s32(y.v[k]);
    Transpose4(n.v[0], n.v[1], n.v[2], n.v[3]);
    Transpose4(n.v[4], n.v[5], n.v[6], n.v[7]);
    return n;
}

template <int halves>
void ResidualRows(const Scratch& s, int16_t* out, ptrdiff_t stride) {
    for (int g = 0; g < 2; ++g) {
        const Narrow n = RowGroup<halves>(s, g);
        int16_t* row = out + 4 * g * stride;
        for (int i = 0; i < 4; ++i) {
            vst1_s16(row + i * stride, n.v[i]);
            vst1_s16(row + i * stride + 4, n.v[4 + i]);
        }
    }
}

// Intra clamp of one output row of eight samples on the 16-bit pattern:
// 0..255 stays, 256..4095 gives 255, everything else 0. Patterns of 4096 and
// more are cleared (those of 32768 and more read as negative), then the
// saturating narrow takes negative values to 0 and 256..4095 to 255.
inline uint8x8_t ClampIntra(int16x8_t value) {
    const uint16x8_t small = vcltq_s16(value, vdupq_n_s16(4096));
    const int16x8_t kept = vandq_s16(value, vreinterpretq_s16_u16(small));
    return vqmovun_s16(kept);
}

// Intra rows: the row pass, the clamp to samples and the stores.
template <int kHalves>
void IntraRows(const Scratch& s, uint8_t* out, ptrdiff_t stride) {
    for (int g = 0; g < 2; ++g) {
        const Narrow n = RowGroup<kHalves>(s, g);
        uint8_t* row = out + 4 * g * stride;
        for (int i = 0; i < 4; ++i)
            vst1_u8(row + i * stride, ClampIntra(vcombine_s16(n.v[i], n.v[4 + i])));
    }
}

// What follows the column pass: residual rows, or intra rows clamped to
// samples.
struct ResidualStage {
    template <int kHalves>
    static void Rows(const Scratch& s, int16_t* out, ptrdiff_t stride) {
        ResidualRows<kHalves>(s, out, stride);
    }
};
struct IntraStage {
    template <int kHalves>
    static void Rows(const Scratch& s, uint8_t* out, ptrdiff_t stride) {
        IntraRows<kHalves>(s, out, stride);
    }
};

template <typename Stage, int kRows, int kHalves, typename Out>
void Transform(const int32_t* block, Out* out, ptrdiff_t stride) {
    Scratch s;
    ColumnPass<kRows, kHalves>(block, &s);
    Stage::template Rows<kHalves>(s, out, stride);
}

// The transform that leaves out the zero terms of the block's shape.
template <typename Stage, typename Out>
void TransformByShape(const int32_t* block, Out* out, ptrdiff_t stride) {
    const Shape shape = ShapeOf(block);
    if (shape.low_rows && shape.low_columns)
        Transform<Stage, 4, 1>(block, out, stride);
    else if (shape.low_rows)
        Transform<Stage, 4, 2>(block, out, stride);
    else if (shape.low_columns)
        Transform<Stage, 8, 1>(block, out, stride);
    else
        Transform<Stage, 8, 2>(block, out, stride);
}

}  // namespace

void InvDctFixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    TransformByShape<ResidualStage>(block, out, stride);
}

// Reads only what the reference reads: rows 0-3 of columns 0 and 1, rows 0-1
// of column 2 and row 0 of column 3. Columns 4-7 are zero on entry and after
// the column pass.
void InvDct10FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride) {
    static const uint32_t kRow1[4] = {~0u, ~0u, ~0u, 0};
    static const uint32_t kRows23[4] = {~0u, ~0u, 0, 0};
    Vec8 x;
    for (int k = 0; k < 8; ++k)
        x.v[k] = k < 4 ? vld1q_s32(block + 8 * k) : vdupq_n_s32(0);
    x.v[1] = vandq_s32(x.v[1], vreinterpretq_s32_u32(vld1q_u32(kRow1)));
    x.v[2] = vandq_s32(x.v[2], vreinterpretq_s32_u32(vld1q_u32(kRows23)));
    x.v[3] = vandq_s32(x.v[3], vreinterpretq_s32_u32(vld1q_u32(kRows23)));
    Scratch s;
    StoreColumns(Columns(x), 0, &s);
    ResidualRows<1>(s, out, stride);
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
    TransformByShape<IntraStage>(block, out, stride);
}
