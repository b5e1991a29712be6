// Filling the decoder's kernel tables: the C reference entries first, then
// the overrides of the architecture for the levels the CPU has.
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

void IdctDspInitC(IdctDsp_t* dsp) {
    dsp->full = IdctFullC;
    dsp->ten = IdctTenC;
    dsp->dc = IdctDcC;
    dsp->intra = IdctIntraC;
}

void IdctDspInit(IdctDsp_t* dsp, unsigned flags) {
    IdctDspInitC(dsp);
#if defined(__x86_64__) || defined(__i386__)
    IdctDspInitX86(dsp, flags);
#elif defined(__arm__) || defined(__aarch64__)
    IdctDspInitArm(dsp, flags);
#elif defined(__wasm_simd128__)
    IdctDspInitWasm(dsp, flags);
#else
    (void)flags;
#endif
}

void McDspInit(McDsp_t* dsp, unsigned flags) {
    McDspInitC(dsp);
#if defined(__x86_64__) || defined(__i386__)
    McDspInitX86(dsp, flags);
#elif defined(__arm__) || defined(__aarch64__)
    McDspInitArm(dsp, flags);
#elif defined(__wasm_simd128__)
    McDspInitWasm(dsp, flags);
#else
    (void)flags;
#endif
}
