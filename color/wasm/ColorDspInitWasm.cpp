// The colour converters' SIMD128 overrides, taken in a module built with
// SIMD128 when the level is not masked off.
#include "color/ColorDsp.h"
#include "color/wasm/ColorSimd128.h"
#include "framework/CpuFeatures.h"

void ColorDspInitWasm(ColorDsp_t* dsp, unsigned flags) {
    if ((flags & kCpuSimd128) != 0)
        ColorDspInitSimd128(dsp);
}
