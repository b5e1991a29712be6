// The stored variable-length code lists of the macroblock and block layers,
// the DQUANT table, and the TCOEF events and scan order of the block layer.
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

// RUN and |LEVEL| of TCOEF symbols 0 to 101 (ITU-T H.263 Table 16, in
// runlen_vlc's order); symbols above 57 have LAST 1. In the header, so that
// the block layer builds its tables from them at compile time.
inline constexpr unsigned char RunTable[102] = {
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

inline constexpr unsigned char LevelTable[102] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,  // 0-11
    1, 2, 3, 4, 5, 6,                       // 12-17
    1, 2, 3, 4,                             // 18-21
    1, 2, 3, 1, 2, 3, 1, 2, 3, 1,  2,  3,   // 22-33
    1, 2, 1, 2, 1, 2, 1, 2,                 // 34-41
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,   // 42-53
    1, 1, 1, 1,                             // 54-57
    1, 2, 3, 1, 2,                          // 58-62
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,   // 63-74
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,   // 75-86
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,   // 87-98
    1, 1, 1,                                // 99-101
};

// Raster index of the k-th coefficient in scan order.
inline constexpr unsigned char nInverseZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
