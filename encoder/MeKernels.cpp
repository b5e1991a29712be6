// The C reference of the motion-estimation kernels, and the table's filling.
#include <cstdlib>

#include "encoder/MeDsp.h"

namespace qvenc {
namespace {

// The decoder's half-sample prediction of one sample.
template <int hx, int hy>
int Predict(const uint8_t* s, ptrdiff_t stride) {
    const uint8_t* t = s + stride;
    // The flags are template constants, so t is dereferenced only when hy is set and s[1] only
    // when hx is; the whole-sample phase stays inside its block.
    if (hx && hy)
        return (s[0] + s[1] + t[0] + t[1] + 2) >> 2;
    if (hx)
        return (s[0] + s[1] + 1) >> 1;
    if (hy)
        return (s[0] + t[0] + 1) >> 1;
    return s[0];
}

template <int size, int hx, int hy>
int SadC(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride) {
    // At most 16 * 16 * 255 = 65280, which an int holds.
    int sad = 0;
    for (int row = 0; row < size; ++row)
        for (int col = 0; col < size; ++col)
            sad += std::abs(src[row * stride + col] -
                            Predict<hx, hy>(ref + row * stride + col, stride));
    return sad;
}

void Quad16C(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride, int sad[4]) {
    for (int k = 0; k < 4; ++k) {
        // Bit 1 of k picks the lower half and bit 0 the right half: k = 3 starts at 8 * stride +
        // 8.
        const ptrdiff_t at = (k >> 1) * 8 * stride + (k & 1) * 8;
        sad[k] = SadC<8, 0, 0>(src + at, ref + at, stride);
    }
}

}  // namespace

void MeDspInitC(MeDsp* dsp) {
    dsp->quad16 = Quad16C;
    dsp->sad16[0][0] = SadC<16, 0, 0>;
    // The table is indexed [hy][hx] but the template takes hx first, so indices and arguments look
    // swapped.
    dsp->sad16[0][1] = SadC<16, 1, 0>;
    dsp->sad16[1][0] = SadC<16, 0, 1>;
    dsp->sad16[1][1] = SadC<16, 1, 1>;
    dsp->sad8[0][0] = SadC<8, 0, 0>;
    dsp->sad8[0][1] = SadC<8, 1, 0>;
    dsp->sad8[1][0] = SadC<8, 0, 1>;
    dsp->sad8[1][1] = SadC<8, 1, 1>;
}

void MeDspInit(MeDsp* dsp, unsigned flags) {
    // Must come first: an entry the platform call leaves alone keeps its C kernel.
    MeDspInitC(dsp);
#if defined(QV_SIMD_X86)
    MeDspInitX86(dsp, flags);
#elif defined(QV_SIMD_ARM)
    MeDspInitArm(dsp, flags);
#else
    (void)flags;
#endif
}

}  // namespace qvenc
