// WebAssembly SIMD128 versions of the inverse DCT entry points.
#pragma once

#include "decoder/IdctDsp.h"

void IdctDspInitSimd128(IdctDsp_t* dsp);
