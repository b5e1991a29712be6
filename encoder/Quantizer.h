// Quantisation of transform coefficients into the levels the block layer
// codes. Levels come out in scan (zigzag) order.
#pragma once

#include <cstdint>

namespace qvenc {

// Largest |LEVEL| an escape of the given version can carry: 8-bit two's
// complement for version 0 (-128 is left out, as H.263 forbids it), 11-bit
// for version 1.
int MaxLevel(int version);

// INTRADC level (1..254) of a DC coefficient; the decoder's DC is 8 x level.
int QuantizeIntraDc(int32_t dc);

// Intra AC coefficients (raster order, DC ignored) into scan-order levels;
// levels[0] is left 0. Returns the number of nonzero levels.
int QuantizeIntraAc(const int32_t coefficients[64], int quant, int max_level, int levels[64]);

// Inter coefficients (raster order) into scan-order levels, with the dead
// zone that keeps noise out of the residual. Returns the number of nonzero levels.
int QuantizeInter(const int32_t coefficients[64], int quant, int max_level, int levels[64]);

// True when an inter block whose samples differ from the prediction by
// `sad` in sum quantises to nothing at `quant`, for certain: no coefficient
// of the forward transform exceeds sad / 4 (rounded), and QuantizeInter
// gives 0 below 2 quant + quant / 2. Saves the transform of such blocks.
inline bool InterBlockQuantizesToZero(int sad, int quant) {
    return (sad + 2) / 4 < 2 * quant + quant / 2;
}

}  // namespace qvenc
