// The stored variable-length code lists of the macroblock and block layers
// and the DQUANT table.
//
// A stored list is an array of int16: [0] number of codes, [1] symbol of the
// first code, then per code i its length in bits at [2 + 2i] and the code
// itself, right-aligned, at [3 + 2i]. Code i decodes to symbol first + i.
#pragma once

extern const short mcbpc_intra[];  // 9 codes, symbols 0..8 (8: stuffing)
extern const short mcbpc_inter[];  // 21 codes, symbols 0..20 (20: stuffing)
extern const short cbpy_vlc[];     // 16 codes, symbols 0..15 (intra order)
extern const short mvd_vlc[];      // 64 codes, symbols -32..31 (half samples)
extern const short runlen_vlc[];   // 103 codes, symbols 0..102 (102: ESCAPE)

// Quantiser change per 2-bit DQUANT field.
extern const int nDeltaQuantTable[4];

constexpr int kMcbpcIntraStuffing = 8;
constexpr int kMcbpcInterStuffing = 20;
constexpr int kTcoefEscape = 102;
