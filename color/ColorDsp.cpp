// Filling a context's colour kernels: the C reference entries first, then
// the overrides of the architecture for the levels the CPU has.
#include "color/ColorDsp.h"

void ColorDspInitC(ColorDsp* dsp) {
    dsp->bgra_rows = BgraRowsC;
    dsp->span32 = Span32C;
    dsp->span16 = Span16C;
}

void ColorDspInit(ColorDsp* dsp, unsigned flags) {
    ColorDspInitC(dsp);
#if defined(__x86_64__) || defined(__i386__)
    ColorDspInitX86(dsp, flags);
#elif defined(__arm__) || defined(__aarch64__)
    ColorDspInitArm(dsp, flags);
#else
    (void)flags;
#endif
}
