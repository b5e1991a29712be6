// The x86 kernels of the decoder, one unit per instruction-set level; each
// unit is compiled with that level's flags and nothing else is.
#pragma once

#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"

void McDspInitSse2(McDsp_t* dsp);
void McDspInitAvx2(McDsp_t* dsp);
void IdctDspInitSse2(IdctDsp_t* dsp);
void IdctDspInitSse41(IdctDsp_t* dsp);
void IdctDspInitAvx2(IdctDsp_t* dsp);
