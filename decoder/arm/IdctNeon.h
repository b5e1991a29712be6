// NEON inverse DCT entry points (decoder/arm/IdctNeon.cpp); callable only
// where the CPU has NEON.
#pragma once

#include <cstddef>
#include <cstdint>

void InvDctFixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride);
void InvDct10FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride);
void InvDct1FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride);
void InvDctFixedPointIntraNeon(int32_t* block, uint8_t* out, ptrdiff_t stride);
