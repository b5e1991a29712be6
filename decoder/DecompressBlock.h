// The block layer: TCOEF events, both escape formats, dequantisation, the
// zigzag scan, and the hand-over to the inverse DCT.
#pragma once

#include "decoder/DecodeInstance.h"

extern const unsigned char RunTable[102];
extern const unsigned char LevelTable[102];
extern const unsigned char nInverseZigzag[64];

// Reads one TCOEF event. A failed lookup yields LAST 1, RUN 0, LEVEL 0.
void HuffLastRunLevel(DecodeInstance_t* decoder, fifo_t* fifo, int version, int* last,
                      int* run, int* level);

// The block decoders take a quantiser of 0 to 31, as the picture header and
// DQUANT give it.

// One inter block into 8 rows of int16 at dst (stride in elements). Reads and
// writes nothing when `coded` is 0.
void DecompressInterBlock(DecodeInstance_t* decoder, long coded, fifo_t* fifo, int version,
                          int quant, short* dst, int stride);

// One intra block into 8 rows of samples at dst. Always reads INTRADC.
void DecompressIntraBlock(DecodeInstance_t* decoder, long coded, fifo_t* fifo, int version,
                          int quant, unsigned char* dst, int stride);

// Reconstruction of one level with quantiser q, clipped on its own side.
int DequantizeLevel(int level, int quant);

// Fills 8 rows of 8 bytes with the low 8 bits of mean (rows 4-byte aligned).
void SetCurrfrmMean(unsigned char* dst, int stride, int mean);
