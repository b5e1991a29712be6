// The block layer on the encoder side: writing INTRADC and the TCOEF events
// (with the escape format of the stream's version), and reconstructing a
// block through the decoder's own dequantisation and inverse DCT.
#pragma once

#include <cstdint>

#include "encoder/BitSink.h"
#include "encoder/SyntaxStats.h"

namespace qvenc {

// INTRADC for a level of 1..254; level 128 is written as 255.
void WriteIntraDc(int dc_level, BitSink* out, SyntaxStats* stats);

// Writes the nonzero levels at scan positions start..63 as TCOEF events; at
// least one must be nonzero. Levels must lie within MaxLevel(version).
void WriteBlockEvents(const int levels[64], int start, int version, BitSink* out,
                      SyntaxStats* stats);

// Intra block into 8 rows of samples at dst: with `coded` the DC and AC
// levels go through the clamping inverse DCT, without it the block is flat.
void ReconstructIntraBlock(int dc_level, const int levels[64], bool coded, int quant,
                           uint8_t* dst, int stride);

// Inter residual (levels in scan order, at least one nonzero) into 8 rows of
// int16 at dst, with the transform the decoder picks for the last position.
void ReconstructInterBlock(const int levels[64], int quant, int16_t* dst, int stride);

}  // namespace qvenc
