// The residual of one inter macroblock, as the block decoder writes it and
// motion compensation adds it: 384 int16, the four luma blocks as one 16x16
// block in rows of 16, then U and V as 8x8 blocks in rows of 8.
#pragma once

constexpr int kResidualEntries = 384;
constexpr int kLumaResidualStride = 16;
constexpr int kChromaResidualStride = 8;

// One 8x8 block of the residual: where it starts (in entries), its row
// stride, and its bit in the coded mask motion compensation takes (CBPC in
// bits 5 and 4, CBPY in bits 3 to 0, luma block 1 the most significant).
struct ResidualBlock_t {
    int offset;
    int stride;
    unsigned coded_bit;
};

// The six blocks in bitstream order: luma 1 to 4, U, V.
constexpr ResidualBlock_t kResidualBlocks[6] = {
    {0, kLumaResidualStride, 0x8},
    {8, kLumaResidualStride, 0x4},
    {8 * kLumaResidualStride, kLumaResidualStride, 0x2},
    {8 * kLumaResidualStride + 8, kLumaResidualStride, 0x1},
    {16 * kLumaResidualStride, kChromaResidualStride, 0x20},
    {16 * kLumaResidualStride + 8 * kChromaResidualStride, kChromaResidualStride, 0x10},
};
constexpr int kResidualU = 4;  // indices of the chroma blocks above
constexpr int kResidualV = 5;
constexpr unsigned kCodedLuma = 0xf;  // the coded bits of luma blocks 1 to 4
