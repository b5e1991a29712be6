// WebAssembly SIMD128 versions of the inverse DCT entry points.
//
// The kernel is the reference's factorisation, operation for operation, in
// 32-bit lanes: WebAssembly's integer lanes wrap modulo 2^32 and its right
// shift of signed lanes is arithmetic, as the reference's are, so every
// input gives the reference's words, extreme ones included.
//
// The column pass has lanes for columns (four at a time), the row pass lanes
// for rows; 4x4 transposes turn one into the other and the row results back
// into rows. Neither pass needs the reference's shortcuts: in the input
// domain (coefficients in -2048..2047) a column without AC gives 4 * DC
// through the kernel, and a row without AC gives (x0 + 16) >> 5, which lies
// in -1913..1913, where the signed clamp of such rows and the clamp on the
// 16-bit pattern agree.
#include "decoder/wasm/IdctSimd128.h"

#include <wasm_simd128.h>

namespace {

constexpr int kColumnRound = 1 << 10;
constexpr int kColumnShift = 11;
constexpr int kRowRound = 1 << 17;
constexpr int kRowShift = 18;

struct Eight {
    v128_t v[8];
};

inline v128_t Mul(v128_t a, int32_t constant) { return wasm_i32x4_mul(a, wasm_i32x4_splat(constant)); }

// The one-dimensional kernel on four lanes at once (inputs in order of
// frequency, outputs in order of position).
template <int round, int shift>
inline Eight Kernel(const Eight& x) {
    const v128_t z1 = Mul(wasm_i32x4_add(x.v[2], x.v[6]), 4433);
    const v128_t t2 = wasm_i32x4_sub(z1, Mul(x.v[6], 15137));
    const v128_t t3 = wasm_i32x4_add(z1, Mul(x.v[2], 6270));
    const v128_t r = wasm_i32x4_splat(round);
    const v128_t t0 = wasm_i32x4_add(wasm_i32x4_shl(wasm_i32x4_add(x.v[0], x.v[4]), 13), r);
    const v128_t t1 = wasm_i32x4_add(wasm_i32x4_shl(wasm_i32x4_sub(x.v[0], x.v[4]), 13), r);
    const v128_t e0 = wasm_i32x4_add(t0, t3);
    const v128_t e3 = wasm_i32x4_sub(t0, t3);
    const v128_t e1 = wasm_i32x4_add(t1, t2);
    const v128_t e2 = wasm_i32x4_sub(t1, t2);

    v128_t s1 = wasm_i32x4_add(x.v[7], x.v[1]);
    v128_t s2 = wasm_i32x4_add(x.v[5], x.v[3]);
    v128_t s3 = wasm_i32x4_add(x.v[7], x.v[3]);
    v128_t s4 = wasm_i32x4_add(x.v[5], x.v[1]);
    const v128_t z5 = Mul(wasm_i32x4_add(s3, s4), 9633);
    s1 = Mul(s1, -7373);
    s2 = Mul(s2, -20995);
    s3 = wasm_i32x4_add(Mul(s3, -16069), z5);
    s4 = wasm_i32x4_add(Mul(s4, -3196), z5);
    const v128_t o0 = wasm_i32x4_add(wasm_i32x4_add(Mul(x.v[7], 2446), s1), s3);
    const v128_t o1 = wasm_i32x4_add(wasm_i32x4_add(Mul(x.v[5], 16819), s2), s4);
    const v128_t o2 = wasm_i32x4_add(wasm_i32x4_add(Mul(x.v[3], 25172), s2), s3);
    const v128_t o3 = wasm_i32x4_add(wasm_i32x4_add(Mul(x.v[1], 12299), s1), s4);

    Eight y;
    y.v[0] = wasm_i32x4_shr(wasm_i32x4_add(e0, o3), shift);
    y.v[7] = wasm_i32x4_shr(wasm_i32x4_sub(e0, o3), shift);
    y.v[1] = wasm_i32x4_shr(wasm_i32x4_add(e1, o2), shift);
    y.v[6] = wasm_i32x4_shr(wasm_i32x4_sub(e1, o2), shift);
    y.v[2] = wasm_i32x4_shr(wasm_i32x4_add(e2, o1), shift);
    y.v[5] = wasm_i32x4_shr(wasm_i32x4_sub(e2, o1), shift);
    y.v[3] = wasm_i32x4_shr(wasm_i32x4_add(e3, o0), shift);
    y.v[4] = wasm_i32x4_shr(wasm_i32x4_sub(e3, o0), shift);
    return y;
}

// Transposes the 4x4 block a[0..3] in place.
inline void Transpose4(v128_t& a, v128_t& b, v128_t& c, v128_t& d) {
    const v128_t ab_lo = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5);
    const v128_t ab_hi = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
    const v128_t cd_lo = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5);
    const v128_t cd_hi = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
    a = wasm_i64x2_shuffle(ab_lo, cd_lo, 0, 2);
    b = wasm_i64x2_shuffle(ab_lo, cd_lo, 1, 3);
    c = wasm_i64x2_shuffle(ab_hi, cd_hi, 0, 2);
    d = wasm_i64x2_shuffle(ab_hi, cd_hi, 1, 3);
}

// A block as two halves of eight vectors: on loading, half h holds columns
// 4h..4h+3 of rows 0-7; after the column pass and the transposes, half g
// holds the row pass's inputs for rows 4g..4g+3 (input k in v[k]).
struct Block {
    Eight half[2];
};

inline Block ColumnPass(const Block& in) {
    Block work;
    for (int h = 0; h < 2; ++h)
        work.half[h] = Kernel<kColumnRound, kColumnShift>(in.half[h]);
    // work.half[c].v[r] has columns 4c..4c+3 of row r. Row-pass group g
    // (rows 4g..4g+3) takes input k from column k: transpose each 4x4 tile.
    Block rows;
    for (int g = 0; g < 2; ++g) {
        for (int c = 0; c < 2; ++c) {
            v128_t a = work.half[c].v[4 * g];
            v128_t b = work.half[c].v[4 * g + 1];
            v128_t d = work.half[c].v[4 * g + 2];
            v128_t e = work.half[c].v[4 * g + 3];
            Transpose4(a, b, d, e);
            rows.half[g].v[4 * c] = a;
            rows.half[g].v[4 * c + 1] = b;
            rows.half[g].v[4 * c + 2] = d;
            rows.half[g].v[4 * c + 3] = e;
        }
    }
    return rows;
}

// Row pass of group g, turned back into rows: out.v[4 * c + j] is columns
// 4c..4c+3 of row 4g + j.
inline Eight RowPass(const Eight& group) {
    Eight y = Kernel<kRowRound, kRowShift>(group);
    for (int c = 0; c < 2; ++c)
        Transpose4(y.v[4 * c], y.v[4 * c + 1], y.v[4 * c + 2], y.v[4 * c + 3]);
    return y;
}

// The low 16 bits of the words of a row (columns 0-3 in `left`, 4-7 in
// `right`).
inline v128_t LowHalves(v128_t left, v128_t right) {
    return wasm_i16x8_shuffle(left, right, 0, 2, 4, 6, 8, 10, 12, 14);
}

// Clamp on the 16-bit pattern: 0..255 stays, 256..4095 gives 255, the rest 0.
inline v128_t ClampPattern(v128_t p) {
    const v128_t clipped = wasm_u16x8_min(p, wasm_i16x8_splat(255));
    const v128_t small = wasm_u16x8_lt(p, wasm_i16x8_splat(4096));
    return wasm_v128_and(clipped, small);
}

inline void StoreResidual(const Block& rows, int16_t* out, ptrdiff_t stride) {
    for (int g = 0; g < 2; ++g) {
        const Eight r = RowPass(rows.half[g]);
        for (int j = 0; j < 4; ++j)
            wasm_v128_store(out + (4 * g + j) * stride, LowHalves(r.v[j], r.v[4 + j]));
    }
}

inline void StoreIntra(const Block& rows, uint8_t* out, ptrdiff_t stride) {
    for (int g = 0; g < 2; ++g) {
        const Eight r = RowPass(rows.half[g]);
        for (int j = 0; j < 4; ++j) {
            const v128_t p = ClampPattern(LowHalves(r.v[j], r.v[4 + j]));
            wasm_v128_store64_lane(out + (4 * g + j) * stride, wasm_u8x16_narrow_i16x8(p, p), 0);
        }
    }
}

// The rows and columns a shape leaves (rows 4-7 zero with kLowRows, columns
// 4-7 with kLowColumns); the rest is zero and not read.
template <bool kLowRows, bool kLowColumns>
inline Block LoadShape(const int32_t* block) {
    const v128_t zero = wasm_i32x4_splat(0);
    Block b;
    for (int h = 0; h < 2; ++h)
        for (int r = 0; r < 8; ++r)
            b.half[h].v[r] = (kLowRows && r >= 4) || (kLowColumns && h == 1)
                                 ? zero
                                 : wasm_v128_load(block + 8 * r + 4 * h);
    return b;
}

// Only the ten positions the entry may read: column 0 rows 0-3, column 1
// rows 0-3, column 2 rows 0-1 and column 3 row 0; everything else is zero.
inline Block LoadTen(const int32_t* block) {
    const v128_t zero = wasm_i32x4_splat(0);
    const v128_t keep[4] = {wasm_i32x4_make(-1, -1, -1, -1), wasm_i32x4_make(-1, -1, -1, 0),
                            wasm_i32x4_make(-1, -1, 0, 0), wasm_i32x4_make(-1, -1, 0, 0)};
    Block b;
    for (int r = 0; r < 8; ++r) {
        b.half[0].v[r] = r < 4 ? wasm_v128_and(wasm_v128_load(block + 8 * r), keep[r]) : zero;
        b.half[1].v[r] = zero;
    }
    return b;
}

template <bool kLowRows, bool kLowColumns>
void Full(int32_t* block, int16_t* out, ptrdiff_t stride) {
    StoreResidual(ColumnPass(LoadShape<kLowRows, kLowColumns>(block)), out, stride);
}

void Ten(int32_t* block, int16_t* out, ptrdiff_t stride) {
    StoreResidual(ColumnPass(LoadTen(block)), out, stride);
}

void Dc(int32_t* block, int16_t* out, ptrdiff_t stride) {
    // (4 * DC + 16) >> 5 in wrapping 32-bit arithmetic, kept to 16 bits.
    const v128_t dc = wasm_i32x4_shl(wasm_i32x4_splat(block[0]), 2);
    const v128_t value = wasm_i32x4_shr(wasm_i32x4_add(dc, wasm_i32x4_splat(16)), 5);
    const v128_t row = LowHalves(value, value);
    for (int r = 0; r < 8; ++r)
        wasm_v128_store(out + r * stride, row);
}

template <bool kLowRows, bool kLowColumns>
void Intra(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    StoreIntra(ColumnPass(LoadShape<kLowRows, kLowColumns>(block)), out, stride);
}

}  // namespace

void IdctDspInitSimd128(IdctDsp_t* dsp) {
    dsp->full[kIdctAny] = Full<false, false>;
    dsp->full[kIdctLowRows] = Full<true, false>;
    dsp->full[kIdctLowColumns] = Full<false, true>;
    dsp->full[kIdctLowQuarter] = Full<true, true>;
    dsp->ten = Ten;
    dsp->dc = Dc;
    dsp->intra[kIdctAny] = Intra<false, false>;
    dsp->intra[kIdctLowRows] = Intra<true, false>;
    dsp->intra[kIdctLowColumns] = Intra<false, true>;
    dsp->intra[kIdctLowQuarter] = Intra<true, true>;
}
