// The decoder's x86 overrides, level by level: each level replaces the
// entries it does better than the one below.
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"
#include "decoder/x86/KernelsX86.h"
#include "framework/CpuFeatures.h"

void McDspInitX86(McDsp* dsp, unsigned flags) {
    if (flags & kCpuSse2)
        McDspInitSse2(dsp);
}

void IdctDspInitX86(IdctDsp* dsp, unsigned flags) {
    if (flags & kCpuSse2)
        IdctDspInitSse2(dsp);
    // An eight-lane AVX2 transform (both passes at once, two 8x8 transposes)
    // measured slower than the four-lane SSE4.1 one, so the SSE4.1 entries
    // serve AVX2 machines too.
    if (flags & kCpuSse41)
        IdctDspInitSse41(dsp);
}
