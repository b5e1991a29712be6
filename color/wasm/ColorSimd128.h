// WebAssembly SIMD128 colour conversion.
#pragma once

#include "color/ColorDsp.h"

void ColorDspInitSimd128(ColorDsp_t* dsp);
