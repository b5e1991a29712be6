/*
 * Divides coefficients by twice the quantiser, clips the magnitude and restores the sign, turning
 * raster input into scan order; intra DC has a fixed step of 8 instead.
 */
#include "encoder/Quantizer.h"

#include "decoder/DecompressBlock.h"

namespace qvenc {
namespace {

int Clip(int value, int limit) { return value > limit ? limit : value; }

}  // namespace

int MaxLevel(int version) { return version == 0 ? 127 : 1023; }

int QuantizeIntraDc(int32_t dc) {
    // Rounds to the nearest step: 1020 gives 1024 >> 3 = 128.
    int level = (dc + 4) >> 3;
    return level < 1 ? 1 : level > 254 ? 254 : level;
}

int QuantizeIntraAc(const int32_t coefficients[64], int quant, int max_level, int levels[64]) {
    int nonzero = 0;
    levels[0] = 0;
    for (int p = 1; p < 64; ++p) {
        int32_t c = coefficients[nInverseZigzag[p]];
        int magnitude = Clip((c < 0 ? -c : c) / (2 * quant), max_level);
        levels[p] = c < 0 ? -magnitude : magnitude;
        nonzero += magnitude != 0;
    }
    return nonzero;
}

int QuantizeInter(const int32_t coefficients[64], int quant, int max_level, int levels[64]) {
    int nonzero = 0;
    for (int p = 0; p < 64; ++p) {
        int32_t c = coefficients[nInverseZigzag[p]];
        // At quant 5 this takes off 2, so 11 gives 0 and 12 gives 1. InterBlockQuantizesToZero
        // depends on this threshold; change both together.
        int reduced = (c < 0 ? -c : c) - quant / 2;
        int magnitude = reduced > 0 ? Clip(reduced / (2 * quant), max_level) : 0;
        levels[p] = c < 0 ? -magnitude : magnitude;
        nonzero += magnitude != 0;
    }
    return nonzero;
}

}  // namespace qvenc
