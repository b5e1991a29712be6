// The colour converters' x86 overrides, level by level.
#include "color/ColorDsp.h"
#include "framework/CpuFeatures.h"

void ColorDspInitX86(ColorDsp* dsp, unsigned flags) {
    (void)dsp;
    (void)flags;
}
