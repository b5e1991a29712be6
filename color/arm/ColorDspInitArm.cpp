// The colour converters' NEON overrides. None yet: every entry keeps its C
// reference.
#include "color/ColorDsp.h"

void ColorDspInitArm(ColorDsp* /*dsp*/, unsigned /*flags*/) {}
