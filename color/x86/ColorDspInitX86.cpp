// The colour converters' x86 overrides, level by level.
#include "color/ColorDsp.h"
#include "color/x86/ColorX86.h"
#include "framework/CpuFeatures.h"

void ColorDspInitX86(ColorDsp_t* dsp, unsigned flags) {
    if (flags & kCpuSse2)
        ColorDspInitSse2(dsp);
    if (flags & kCpuAvx2)
        ColorDspInitAvx2(dsp);
}
