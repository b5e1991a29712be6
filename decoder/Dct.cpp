#include "decoder/Dct.h"

#include <cstdint>

// All transform arithmetic is 32-bit two's complement that wraps modulo 2^32.
// It is carried out on uint32_t, where wrapping is defined, and turned back
// into signed values only through the explicit conversions below, so that no
// input (however extreme) leads to signed overflow or to an
// implementation-defined shift.

namespace {

using Word = uint32_t;

constexpr Word kSignBit = 0x80000000u;
constexpr int kBlockEntries = 64;

// Column pass: rounding for a shift by 11, which leaves 2 fraction bits.
constexpr Word kColumnRound = 1u << 10;
constexpr int kColumnShift = 11;
// Row pass: removes the 2 fraction bits, the 13 constant bits and the 3 bits
// of the 2-D normalisation.
constexpr Word kRowRound = 1u << 17;
constexpr int kRowShift = 18;
// A DC-only row: (x0 * 8192 + (1 << 17)) >> 18 == (x0 + 16) >> 5.
constexpr Word kDcRowRound = 16;
constexpr int kDcRowShift = 5;

constexpr Word Wrap(int v) { return static_cast<Word>(v); }

constexpr Word Mul(Word a, int constant) { return a * Wrap(constant); }

// Arithmetic shift of a wrapped value. A negative value is complemented,
// shifted and complemented back, which fills the vacated bits with ones.
constexpr Word ShiftRight(Word v, int s) {
    Word sign_mask = Word{0} - (v >> 31);
    return ((v ^ sign_mask) >> s) ^ sign_mask;
}

constexpr int32_t ToSigned(Word v) {
    return (v & kSignBit) == 0 ? static_cast<int32_t>(v)
                               : -static_cast<int32_t>(~v) - 1;
}

// The low 16 bits of a wrapped value, read as a signed 16-bit value.
constexpr short ToShort(Word v) {
    Word low = v & 0xffffu;
    return static_cast<short>((low & 0x8000u) == 0 ? static_cast<int>(low)
                                                   : static_cast<int>(low) - 0x10000);
}

// One-dimensional 8-point inverse DCT (LLM factorisation, 13-bit constants).
// `x` holds the inputs in order of frequency, `y` receives the outputs in
// order of position. The rounding term rides on the DC term. Rounding and
// shift are template arguments so that each pass gets constant shifts.
template <Word round, int shift>
inline void Kernel(const Word x[8], Word y[8]) {
    Word z1 = Mul(x[2] + x[6], 4433);
    Word t2 = z1 - Mul(x[6], 15137);
    Word t3 = z1 + Mul(x[2], 6270);
    Word t0 = ((x[0] + x[4]) << 13) + round;
    Word t1 = ((x[0] - x[4]) << 13) + round;
    Word e0 = t0 + t3;
    Word e3 = t0 - t3;
    Word e1 = t1 + t2;
    Word e2 = t1 - t2;

    Word s1 = x[7] + x[1];
    Word s2 = x[5] + x[3];
    Word s3 = x[7] + x[3];
    Word s4 = x[5] + x[1];
    Word z5 = Mul(s3 + s4, 9633);
    s1 = Mul(s1, -7373);
    s2 = Mul(s2, -20995);
    s3 = Mul(s3, -16069) + z5;
    s4 = Mul(s4, -3196) + z5;
    Word o0 = Mul(x[7], 2446) + s1 + s3;
    Word o1 = Mul(x[5], 16819) + s2 + s4;
    Word o2 = Mul(x[3], 25172) + s2 + s3;
    Word o3 = Mul(x[1], 12299) + s1 + s4;

    y[0] = ShiftRight(e0 + o3, shift);
    y[7] = ShiftRight(e0 - o3, shift);
    y[1] = ShiftRight(e1 + o2, shift);
    y[6] = ShiftRight(e1 - o2, shift);
    y[2] = ShiftRight(e2 + o1, shift);
    y[5] = ShiftRight(e2 - o1, shift);
    y[3] = ShiftRight(e3 + o0, shift);
    y[4] = ShiftRight(e3 - o0, shift);
}

inline bool AcIsZero(const Word x[8]) {
    for (int k = 1; k < 8; ++k) {
        if (x[k] != 0)
            return false;
    }
    return true;
}

// Reads the first `count` of eight values `step` apart; the rest count as
// zero (they are known to be zero, or are not looked at).
inline void Load(const int* first, int step, int count, Word x[8]) {
    for (int k = 0; k < 8; ++k)
        x[k] = k < count ? Wrap(first[k * step]) : 0;
}

enum class Shortcut { kAllowed, kNever };

// Transforms column `c` of `block` into the same column of `work`, reading
// only its first `count` rows. The result carries 2 extra fraction bits. A column without AC may skip the
// kernel: it gives 4 * DC in every row, as the kernel does for coefficients
// in range.
// The passes are inline so that a column's or row's eight values can stay in
// registers between loading, the kernel and storing.
inline void ColumnPass(const int* block, int* work, int c, int count, Shortcut shortcut) {
    Word x[8];
    Load(block + c, 8, count, x);
    Word y[8];
    if (shortcut == Shortcut::kAllowed && AcIsZero(x)) {
        for (int k = 0; k < 8; ++k)
            y[k] = x[0] << 2;
    } else {
        Kernel<kColumnRound, kColumnShift>(x, y);
    }
    for (int k = 0; k < 8; ++k)
        work[c + 8 * k] = ToSigned(y[k]);
}

// The column pass of the columns a shape leaves, reading the rows it leaves;
// the columns it leaves out are not written (the row pass does not read
// them).
template <bool kLowRows, bool kLowColumns>
void ShapeColumnPass(const int* block, int* work) {
    for (int c = 0; c < (kLowColumns ? 4 : 8); ++c)
        ColumnPass(block, work, c, kLowRows ? 4 : 8, Shortcut::kAllowed);
}

Word DcRowValue(Word x0) { return ShiftRight(x0 + kDcRowRound, kDcRowShift); }

// Final values of row `r` of the column-pass output, reading only its first
// `count` columns, still as wrapped 32-bit words. Returns whether
// the row took the DC-only shortcut (every output is then y[0]).
inline bool RowPass(const int* block, int r, int count, Word y[8]) {
    Word x[8];
    Load(block + 8 * r, 1, count, x);
    if (AcIsZero(x)) {
        for (int k = 0; k < 8; ++k)
            y[k] = DcRowValue(x[0]);
        return true;
    }
    Kernel<kRowRound, kRowShift>(x, y);
    return false;
}

void StoreResidualRows(const int* block, int count, short* out, int stride) {
    for (int r = 0; r < 8; ++r) {
        Word y[8];
        RowPass(block, r, count, y);
        short* row = out + r * stride;
        for (int k = 0; k < 8; ++k)
            row[k] = ToShort(y[k]);
    }
}

// Clamp of a kernel output, seen as its 16-bit pattern: 0..255 stays,
// 256..4095 saturates to 255, and everything else (negative values, and
// 4096 or more) becomes 0.
unsigned char ClampKernelOutput(Word v) {
    Word p = v & 0xffffu;
    if ((p & 0xff00u) == 0)
        return static_cast<unsigned char>(p);
    return (p & 0xf000u) == 0 ? 255 : 0;
}

// Clamp of a DC-only row's value, read as a signed 16-bit value.
unsigned char ClampDcRowValue(Word v) {
    int s = ToShort(v);
    if (s >= 255)
        return 255;
    return s < 0 ? 0 : static_cast<unsigned char>(s);
}

}  // namespace

// The column pass writes a work block of its own, so that the coefficients
// stay as they were: the block decoder clears only the ones it wrote.
template <bool kLowRows, bool kLowColumns>
void InvDctFixedPointShape(int* block, short* out, int stride) {
    int work[kBlockEntries];
    ShapeColumnPass<kLowRows, kLowColumns>(block, work);
    StoreResidualRows(work, kLowColumns ? 4 : 8, out, stride);
}

template <bool kLowRows, bool kLowColumns>
void InvDctFixedPointIntraShape(int* block, unsigned char* out, int stride) {
    int work[kBlockEntries];
    ShapeColumnPass<kLowRows, kLowColumns>(block, work);
    for (int r = 0; r < 8; ++r) {
        Word y[8];
        bool dc_only = RowPass(work, r, kLowColumns ? 4 : 8, y);
        unsigned char* row = out + r * stride;
        for (int k = 0; k < 8; ++k)
            row[k] = dc_only ? ClampDcRowValue(y[k]) : ClampKernelOutput(y[k]);
    }
}

template void InvDctFixedPointShape<false, false>(int*, short*, int);
template void InvDctFixedPointShape<true, false>(int*, short*, int);
template void InvDctFixedPointShape<false, true>(int*, short*, int);
template void InvDctFixedPointShape<true, true>(int*, short*, int);
template void InvDctFixedPointIntraShape<false, false>(int*, unsigned char*, int);
template void InvDctFixedPointIntraShape<true, false>(int*, unsigned char*, int);
template void InvDctFixedPointIntraShape<false, true>(int*, unsigned char*, int);
template void InvDctFixedPointIntraShape<true, true>(int*, unsigned char*, int);

void InvDctFixedPoint(int* block, short* out, int stride) {
    InvDctFixedPointShape<false, false>(block, out, stride);
}

// Only column 0 rows 0-3, column 1 rows 0-3, column 2 rows 0-1 and column 3
// row 0 may be nonzero, so after the column pass only columns 0-3 can be;
// the row pass reads no other column of the work block. Column 2 always
// runs the kernel.
void InvDct10FixedPoint(int* block, short* out, int stride) {
    int work[kBlockEntries];
    ColumnPass(block, work, 0, 4, Shortcut::kAllowed);
    ColumnPass(block, work, 1, 4, Shortcut::kAllowed);
    ColumnPass(block, work, 2, 2, Shortcut::kNever);
    ColumnPass(block, work, 3, 1, Shortcut::kAllowed);
    StoreResidualRows(work, 4, out, stride);
}

void InvDct1FixedPoint(int* block, short* out, int stride) {
    short value = ToShort(DcRowValue(Wrap(block[0]) << 2));
    for (int r = 0; r < 8; ++r) {
        short* row = out + r * stride;
        for (int k = 0; k < 8; ++k)
            row[k] = value;
    }
}

void InvDctFixedPointIntra(int* block, unsigned char* out, int stride) {
    InvDctFixedPointIntraShape<false, false>(block, out, stride);
}
