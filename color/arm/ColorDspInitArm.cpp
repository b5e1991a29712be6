// The colour converters' NEON overrides, taken when the CPU reports NEON.
// This unit keeps the baseline flags: it only stores the addresses of the
// NEON kernels.
#include "color/ColorDsp.h"
#include "color/arm/ColorNeon.h"
#include "framework/CpuFeatures.h"

void ColorDspInitArm(ColorDsp_t* dsp, unsigned flags) {
    if ((flags & kCpuNeon) == 0)
        return;
    dsp->bgra_rows = BgraRowsNeon;
    dsp->span32 = Span32Neon;
    dsp->span16 = Span16Neon;
}
