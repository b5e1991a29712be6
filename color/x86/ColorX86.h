// The x86 colour kernels, one unit per instruction-set level; each unit is
// compiled with that level's flags and nothing else is.
#pragma once

#include "color/ColorDsp.h"

void ColorDspInitSse2(ColorDsp* dsp);
