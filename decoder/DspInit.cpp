// Filling the decoder's kernel tables: the C reference entries first, then
// the overrides of the architecture for the levels the CPU has (QV_SIMD_X86 or
// QV_SIMD_ARM, set by the build for the SIMD units it compiles; neither: the
// C entries alone).
#include "decoder/Dct.h"
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"

namespace {

template <bool kLowRows, bool kLowColumns>
void IdctShapeC(int32_t* block, int16_t* out, ptrdiff_t stride) {
    InvDctFixedPointShape<kLowRows, kLowColumns>(block, out, static_cast<int>(stride));
}
void IdctTenC(int32_t* block, int16_t* out, ptrdiff_t stride) {
    InvDct10FixedPoint(block, out, static_cast<int>(stride));
}
void IdctDcC(int32_t* block, int16_t* out, ptrdiff_t stride) {
    InvDct1FixedPoint(block, out, static_cast<int>(stride));
}
template <bool kLowRows, bool kLowColumns>
void IdctIntraShapeC(int32_t* block, uint8_t* out, ptrdiff_t stride) {
    InvDctFixedPointIntraShape<kLowRows, kLowColumns>(block, out, static_cast<int>(stride));
}

}  // namespace

void IdctDspInitC(IdctDsp_t* dsp) {
    dsp->full[kIdctAny] = IdctShapeC<false, false>;
    dsp->full[kIdctLowRows] = IdctShapeC<true, false>;
    dsp->full[kIdctLowColumns] = IdctShapeC<false, true>;
    dsp->full[kIdctLowQuarter] = IdctShapeC<true, true>;
    dsp->ten = IdctTenC;
    dsp->dc = IdctDcC;
    dsp->intra[kIdctAny] = IdctIntraShapeC<false, false>;
    dsp->intra[kIdctLowRows] = IdctIntraShapeC<true, false>;
    dsp->intra[kIdctLowColumns] = IdctIntraShapeC<false, true>;
    dsp->intra[kIdctLowQuarter] = IdctIntraShapeC<true, true>;
    for (IdctIntraFn& entry : dsp->intra_clear)
        entry = nullptr;
}

void IdctDspInit(IdctDsp_t* dsp, unsigned flags) {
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

void McDspInit(McDsp_t* dsp, unsigned flags) {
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
