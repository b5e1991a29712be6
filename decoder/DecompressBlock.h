// The block layer: TCOEF events, both escape formats, dequantisation, the
// zigzag scan, and the hand-over to the inverse DCT.
#pragma once

#include <cstdint>
#include <cstring>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"

// Fills the decoder's short_events from its TCOEF tree (at open).
void BuildShortEvents(DecodeInstance_t* decoder);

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

// Fills 8 rows of 8 bytes with the low 8 bits of mean (rows 4-byte aligned).
// Inline: it is the whole of an uncoded intra block.
static inline void SetCurrfrmMean(unsigned char* dst, int stride, int mean) {
    // Each row is one 8-byte store of the byte eight times.
    const uint64_t row = (static_cast<uint64_t>(mean) & 0xffu) * 0x0101010101010101u;
    for (int r = 0; r < 8; ++r)
        std::memcpy(dst + r * stride, &row, sizeof row);
}

// INTRADC, 8 bits, with 255 standing for 128; a missing field reads as 0.
constexpr unsigned kIntraDcBits = 8;
constexpr unsigned kIntraDcFor128 = 255;

static inline unsigned IntraDcOf(unsigned field) { return field == kIntraDcFor128 ? 128 : field; }

// Read with the reader's failure contract. Where 16 bits of data are left,
// from the two bytes that hold the field: the block decoder leaves the
// position past the reader's cache, which would be loaded again for one
// field.
static inline unsigned ReadIntraDc(fifo_t* fifo) {
    if (FifoBitsLeft(fifo) >= 16) {
        const unsigned char* p = fifo->buffer + (fifo->bit_pos >> 3);
        const unsigned two = (unsigned{p[0]} << 8 | p[1]) << (fifo->bit_pos & 7u);
        fifo->bit_pos += kIntraDcBits;
        return IntraDcOf((two >> 8) & 0xffu);
    }
    return IntraDcOf(FifoRead(fifo, kIntraDcBits));
}

// An intra block whose coded bit is clear: its INTRADC alone, which is what
// the intra transform gives for a block of DC 8 * INTRADC. Inline, so that
// the macroblock layer spends no call on the commonest intra block.
static inline void DecodeUncodedIntraBlock(fifo_t* fifo, unsigned char* dst, int stride) {
    SetCurrfrmMean(dst, stride, static_cast<int>(ReadIntraDc(fifo)));
}

// Reconstruction of one level with quantiser q, clipped on its own side.
int DequantizeLevel(int level, int quant);

