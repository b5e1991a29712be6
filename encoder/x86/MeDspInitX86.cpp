// The encoder's x86 overrides, level by level: each level replaces the
// entries it does better than the one below.
#include "encoder/MeDsp.h"
#include "encoder/x86/MeKernelsX86.h"
#include "framework/CpuFeatures.h"

namespace qvenc {

void MeDspInitX86(MeDsp* dsp, unsigned flags) {
    if (flags & kCpuSse2)
        MeDspInitSse2(dsp);
    // AVX2 takes two rows per vector in the 16-wide entries; the 8x8 ones
    // keep SSE2's, which already pair rows.
    if (flags & kCpuAvx2)
        MeDspInitAvx2(dsp);
}

}  // namespace qvenc
