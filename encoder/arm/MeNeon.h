// The NEON motion-estimation kernels of the encoder (entries of MeDsp).
#pragma once

#include "encoder/MeDsp.h"

namespace qvenc {

void MeDspInitNeon(MeDsp* dsp);

}  // namespace qvenc
