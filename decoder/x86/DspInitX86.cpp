// The decoder's x86 overrides, level by level: each level replaces the
// entries it does better than the one below.
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"
#include "decoder/x86/KernelsX86.h"
#include "framework/CpuFeatures.h"

void McDspInitX86(McDsp_t* dsp, unsigned flags) {
    if (flags & kCpuSse2)
        McDspInitSse2(dsp);
    // AVX2 takes two rows per vector where that saves work: every phase with
    // residual and the diagonal one without, and the 16x16 diagonal
    // prediction; the other phases without residual and the copies keep
    // their SSE2 kernels.
    if (flags & kCpuAvx2)
        McDspInitAvx2(dsp);
}

void IdctDspInitX86(IdctDsp_t* dsp, unsigned flags) {
    if (flags & kCpuSse2)
        IdctDspInitSse2(dsp);
    if (flags & kCpuSse41)
        IdctDspInitSse41(dsp);
    // The DC entry stays SSE2's: it is one broadcast.
    if (flags & kCpuAvx2)
        IdctDspInitAvx2(dsp);
}
