// The decoder's SIMD128 overrides, taken in a module built with SIMD128 when
// the level is not masked off.
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"
#include "decoder/wasm/IdctSimd128.h"
#include "decoder/wasm/McSimd128.h"
#include "framework/CpuFeatures.h"

void McDspInitWasm(McDsp_t* dsp, unsigned flags) {
    if ((flags & kCpuSimd128) != 0)
        McDspInitSimd128(dsp);
}

void IdctDspInitWasm(IdctDsp_t* dsp, unsigned flags) {
    if ((flags & kCpuSimd128) != 0)
        IdctDspInitSimd128(dsp);
}
