// The x86 colour kernels, one unit per instruction-set level; each unit is
// compiled with that level's flags and nothing else is.
#pragma once

#include "color/ColorDsp.h"

void ColorDspInitSse2(ColorDsp_t* dsp);
void ColorDspInitAvx2(ColorDsp_t* dsp);

// The SSE2 entries, which the AVX2 ones finish their rows with.
void BgraRowsSse2(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                  const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width);
void Span32Sse2(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint32_t* out, int count, bool odd);
