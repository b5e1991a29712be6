// NEON colour conversion (color/arm/ColorNeon.cpp), with the signatures of
// the ColorDsp_t entries; callable only where the CPU has NEON.
#pragma once

#include <cstdint>

#include "color/ColorDsp.h"

void BgraRowsNeon(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                  const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width);
void Span32Neon(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint32_t* out, int count, bool odd);
void Span16Neon(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint16_t* out, int count, bool odd, const Rgb16Layout_t& layout);
