// The block layer: TCOEF events with both escape formats, dequantisation, the
// zigzag scan and the choice of inverse DCT.
#include "decoder/DecompressBlock.h"

#include <cstring>

#include "decoder/CodeTables.h"
#include "decoder/Huffman.h"

// RUN and |LEVEL| of TCOEF symbols 0 to 101; symbols above 57 have LAST 1.
const unsigned char RunTable[102] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,   // 0-11
    1,  1,  1,  1,  1,  1,                           // 12-17
    2,  2,  2,  2,                                   // 18-21
    3,  3,  3,  4,  4,  4,  5,  5,  5,  6,  6,  6,   // 22-33
    7,  7,  8,  8,  9,  9,  10, 10,                  // 34-41
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,  // 42-53
    23, 24, 25, 26,                                  // 54-57
    0,  0,  0,  1,  1,                               // 58-62
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  // 63-74
    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,  // 75-86
    26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,  // 87-98
    38, 39, 40,                                      // 99-101
};

const unsigned char LevelTable[102] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,  // 0-11
    1, 2, 3, 4, 5, 6,                       // 12-17
    1, 2, 3, 4,                             // 18-21
    1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3,     // 22-33
    1, 2, 1, 2, 1, 2, 1, 2,                 // 34-41
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,     // 42-53
    1, 1, 1, 1,                             // 54-57
    1, 2, 3, 1, 2,                          // 58-62
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,     // 63-74
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,     // 75-86
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,     // 87-98
    1, 1, 1,                                // 99-101
};

// Raster index of the k-th coefficient in scan order.
const unsigned char nInverseZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

constexpr int kLastOfFirstGroup = 57;  // symbols above have LAST 1
constexpr int kLastPosition = 63;
constexpr int kBlockEntries = 64;
constexpr unsigned kIntraDcBits = 8;
constexpr unsigned kIntraDcFor128 = 255;
constexpr unsigned kEscapeBits = 15;          // H.263: LAST 1, RUN 6, LEVEL 8
constexpr unsigned kShortEscapeBits = 14;     // LAST 1, RUN 6, LEVEL 7
constexpr unsigned kLongEscapeBits = 18;      // LAST 1, RUN 6, LEVEL 11

// Two's complement value of the low `bits` bits of v.
int SignExtend(unsigned v, unsigned bits) {
    const unsigned sign = 1u << (bits - 1);
    const unsigned field = v & ((sign << 1) - 1u);
    return static_cast<int>(field ^ sign) - static_cast<int>(sign);
}

// Splits a LAST / RUN / LEVEL field of `level_bits` LEVEL bits.
void SplitEscape(unsigned v, unsigned level_bits, int* last, int* run, int* level) {
    *last = static_cast<int>(v >> (level_bits + 6)) & 1;
    *run = static_cast<int>(v >> level_bits) & 63;
    *level = SignExtend(v, level_bits);
}

void ReadEscape(fifo_t* fifo, int version, int* last, int* run, int* level) {
    if (version == 0) {
        // The whole field or nothing: a short escape gives the event (0, 0, 0).
        if (FifoBitsLeft(fifo) < kEscapeBits) {
            fifo->error = kFifoOutOfBits;
            *last = *run = *level = 0;
            return;
        }
        SplitEscape(FifoRead(fifo, kEscapeBits), 8, last, run, level);
        return;
    }
    // A missing selector reads as 0; a missing layout reads as all zero.
    if (FifoRead1(fifo) == 0)
        SplitEscape(FifoRead(fifo, kShortEscapeBits), 7, last, run, level);
    else
        SplitEscape(FifoRead(fifo, kLongEscapeBits), 11, last, run, level);
}

// Reads the events of one block from scan position `pos` on into `block`.
// Returns the scan position after the last coefficient, or 0 when a RUN
// carries the position past the end of the block.
int ReadCoefficients(DecodeInstance_t* decoder, fifo_t* fifo, int version, int quant, int pos,
                     int* block) {
    int last = 0;
    do {
        int run, level;
        HuffLastRunLevel(decoder, fifo, version, &last, &run, &level);
        pos += run;
        if (pos > kLastPosition)
            return 0;
        block[nInverseZigzag[pos]] = DequantizeLevel(level, quant);
        ++pos;
    } while (last == 0);
    return pos;
}

}  // namespace

void HuffLastRunLevel(DecodeInstance_t* decoder, fifo_t* fifo, int version, int* last,
                      int* run, int* level) {
    int symbol = -1;
    // A failed lookup (error recorded by the lookup) ends the block: LAST 1
    // with a zero coefficient at the current position.
    if (!HuffLookup(fifo, decoder->support->tcoef_table, &symbol) || symbol < 0 ||
        symbol > kTcoefEscape) {
        *last = 1;
        *run = 0;
        *level = 0;
        return;
    }
    if (symbol == kTcoefEscape) {
        ReadEscape(fifo, version, last, run, level);
        return;
    }
    *last = symbol > kLastOfFirstGroup ? 1 : 0;
    *run = RunTable[symbol];
    // A missing sign bit reads as 0: positive.
    const int magnitude = LevelTable[symbol];
    *level = FifoRead1(fifo) != 0 ? -magnitude : magnitude;
}

int DequantizeLevel(int level, int quant) {
    if (level == 0)
        return 0;
    // |REC| = q (2|L| + 1) for odd q, one less for even q.
    const int odd_part = (quant & 1) != 0 ? quant : quant - 1;
    if (level > 0) {
        const int c = 2 * level * quant + odd_part;
        return c < 2047 ? c : 2047;
    }
    const int c = 2 * level * quant - odd_part;
    return c > -2048 ? c : -2048;
}

void DecompressInterBlock(DecodeInstance_t* decoder, long coded, fifo_t* fifo, int version,
                          int quant, short* dst, int stride) {
    if (coded == 0)
        return;
    alignas(16) int block[kBlockEntries];
    std::memset(block, 0, sizeof block);
    const int n = ReadCoefficients(decoder, fifo, version, quant, 0, block);
    if (n == 0)
        return;
    // The cheapest transform that still covers the last coefficient.
    const IdctDsp& idct = decoder->idct;
    if (n > 9)
        idct.full(block, dst, stride);
    else if (n == 1)
        idct.dc(block, dst, stride);
    else
        idct.ten(block, dst, stride);
}

void DecompressIntraBlock(DecodeInstance_t* decoder, long coded, fifo_t* fifo, int version,
                          int quant, unsigned char* dst, int stride) {
    unsigned dc = FifoRead(fifo, kIntraDcBits);
    if (dc == kIntraDcFor128)
        dc = 128;
    if (coded == 0) {
        // What the intra transform gives for a block of DC 8 * dc alone.
        SetCurrfrmMean(dst, stride, static_cast<int>(dc));
        return;
    }
    alignas(16) int block[kBlockEntries];
    std::memset(block, 0, sizeof block);
    block[0] = 8 * static_cast<int>(dc);
    if (ReadCoefficients(decoder, fifo, version, quant, 1, block) == 0)
        return;
    decoder->idct.intra(block, dst, stride);
}
