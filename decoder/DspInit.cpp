// Filling the decoder's kernel tables: the C reference entries first, then
// the overrides of the architecture for the levels the CPU has (QV_SIMD_X86 or
// QV_SIMD_ARM, set by the build for the SIMD units it compiles; neither: the
// C entries alone).
#include "decoder/Dct.h"
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"

namespace {

void IdctFullC(int32_t* block, int16_t* out, ptrdiff_t stride) {
    InvDctFixedPoint(block, out, static_cast<int>(stride));
}
void IdctTenC(int32_t* block, int16_t* out, ptrdiff_t stride) {
    InvDct10FixedPoint(block, out, static_cast<int>(stride));
}
void IdctDcC(int32_t* block, int16_t* out, ptrdiff_t stride) {
    InvDct1FixedPoint(block, out, static_cast<int>(stride));
}
void IdctIntraC(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    InvDctFixedPointIntra(block, out, static_cast<int>(stride));
}

}  // namespace

void IdctDspInitC(IdctDsp* dsp) {
    dsp->full = IdctFullC;
    dsp->ten = IdctTenC;
    dsp->dc = IdctDcC;
    dsp->intra = IdctIntraC;
}

void IdctDspInit(IdctDsp* dsp, unsigned flags) {
    IdctDspInitC(dsp);
#if defined(QV_SIMD_X86)
    IdctDspInitX86(dsp, flags);
#elif defined(QV_SIMD_ARM)
    IdctDspInitArm(dsp, flags);
#elif defined(__wasm_simd128__)
    IdctDspInitWasm(dsp, flags);
#else
    (void)flags;
#endif
}

void McDspInit(McDsp* dsp, unsigned flags) {
    McDspInitC(dsp);
#if defined(QV_SIMD_X86)
    McDspInitX86(dsp, flags);
#elif defined(QV_SIMD_ARM)
    McDspInitArm(dsp, flags);
#elif defined(__wasm_simd128__)
    McDspInitWasm(dsp, flags);
#else
    (void)flags;
#endif
}
