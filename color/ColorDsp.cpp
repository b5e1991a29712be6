// Filling a context's colour kernels: the C reference entries first, then
// the overrides of the architecture for the levels the CPU has (QV_SIMD_X86 or
// QV_SIMD_ARM, set by the build for the SIMD units it compiles; neither: the
// C entries alone).
#include "color/ColorDsp.h"

namespace {

// Bit positions of the channel values in a packed sum.
constexpr int kRedPosition = 22;
constexpr int kGreenPosition = 12;
constexpr int kBluePosition = 2;

bool FieldFitsLanes(unsigned shift, uint32_t mask, int position) {
    if (shift >= 32 || mask > 0xffffu)
        return false;
    const uint64_t value_bits = uint64_t{0xff} << position;
    return ((uint64_t{mask} << shift) & ~value_bits) == 0 &&
           position - static_cast<int>(shift) <= 8;
}

}  // namespace

bool Rgb16LayoutFitsLanes(const Rgb16Layout_t& l) {
    return FieldFitsLanes(l.r_shift, l.r_mask, kRedPosition) &&
           FieldFitsLanes(l.g_shift, l.g_mask, kGreenPosition) &&
           FieldFitsLanes(l.b_shift, l.b_mask, kBluePosition) && l.fixed <= 0xffffu;
}

void ColorDspInitC(ColorDsp_t* dsp) {
    dsp->bgra_rows = BgraRowsC;
    dsp->span32 = Span32C;
    dsp->span16 = Span16C;
}

void ColorDspInit(ColorDsp_t* dsp, unsigned flags) {
    ColorDspInitC(dsp);
#if defined(QV_SIMD_X86)
    ColorDspInitX86(dsp, flags);
#elif defined(QV_SIMD_ARM)
    ColorDspInitArm(dsp, flags);
#elif defined(__wasm_simd128__)
    ColorDspInitWasm(dsp, flags);
#else
    (void)flags;
#endif
}
