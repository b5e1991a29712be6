// NEON inverse DCT entry points (decoder/arm/IdctNeon.cpp); callable only
// where the CPU has NEON.
#pragma once

#include <cstddef>
#include <cstdint>

// The transforms of a block whose rows 4-7 (kLowRows) and columns 4-7
// (kLowColumns) are zero; defined for all four pairs.
template <bool kLowRows, bool kLowColumns>
void InvDctShapeNeon(int32_t* block, int16_t* out, ptrdiff_t stride);
template <bool kLowRows, bool kLowColumns>
void InvDctIntraShapeNeon(int32_t* block, uint8_t* out, ptrdiff_t stride);
// The same, then the rows and columns of the shape zero.
template <bool kLowRows, bool kLowColumns>
void InvDctIntraClearShapeNeon(int32_t* block, uint8_t* out, ptrdiff_t stride);
void InvDct10FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride);
void InvDct1FixedPointNeon(int32_t* block, int16_t* out, ptrdiff_t stride);
