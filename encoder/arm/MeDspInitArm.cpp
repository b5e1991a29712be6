// The encoder's NEON overrides, taken when the CPU reports NEON. This unit
// keeps the baseline flags: it only calls into the NEON unit once the CPU
// has said it can run it.
#include "encoder/MeDsp.h"
#include "encoder/arm/MeNeon.h"
#include "framework/CpuFeatures.h"

namespace qvenc {

void MeDspInitArm(MeDsp* dsp, unsigned flags) {
    if (flags & kCpuNeon)
        MeDspInitNeon(dsp);
}

}  // namespace qvenc
