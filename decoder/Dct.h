// Fixed-point 8x8 inverse DCT (13-bit constants, columns then rows).
//
// `block` is 64 int32 coefficients in raster order; every entry point leaves
// it as it was (the passes work on a block of their own). Output rows must be
// 4-byte aligned.
#pragma once

// Full transform into 8 rows of 8 int16 residuals, row r at out + r * stride.
void InvDctFixedPoint(int* block, short* out, int stride);
// Same result for blocks whose nonzero coefficients lie in column 0 rows 0-3,
// column 1 rows 0-3, column 2 rows 0-1 and column 3 row 0.
void InvDct10FixedPoint(int* block, short* out, int stride);
// DC-only block: (block[0] * 4 + 16) >> 5 everywhere.
void InvDct1FixedPoint(int* block, short* out, int stride);
// Full transform clamped to bytes, for intra blocks.
void InvDctFixedPointIntra(int* block, unsigned char* out, int stride);

// The full and intra transforms of a block whose rows 4-7 (kLowRows) and
// columns 4-7 (kLowColumns) are zero: the same results, reading and
// transforming only the other rows and columns. Defined for all four pairs.
template <bool kLowRows, bool kLowColumns>
void InvDctFixedPointShape(int* block, short* out, int stride);
template <bool kLowRows, bool kLowColumns>
void InvDctFixedPointIntraShape(int* block, unsigned char* out, int stride);
