// The x86 motion-estimation kernels of the encoder, one unit per
// instruction-set level; each unit is compiled with that level's flags and
// nothing else is.
#pragma once

#include "encoder/MeDsp.h"

namespace qvenc {

void MeDspInitSse2(MeDsp* dsp);
void MeDspInitAvx2(MeDsp* dsp);

}  // namespace qvenc
