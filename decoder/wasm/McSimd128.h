// WebAssembly SIMD128 versions of the motion-compensation kernels.
#pragma once

#include "decoder/McDsp.h"

void McDspInitSimd128(McDsp_t* dsp);
