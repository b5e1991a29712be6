// The decoder's x86 overrides, level by level: each level replaces the
// entries it does better than the one below.
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"
#include "decoder/x86/KernelsX86.h"
#include "framework/CpuFeatures.h"

void McDspInitX86(McDsp* dsp, unsigned flags) {
    (void)dsp;
    (void)flags;
}

void IdctDspInitX86(IdctDsp* dsp, unsigned flags) {
    (void)dsp;
    (void)flags;
}
