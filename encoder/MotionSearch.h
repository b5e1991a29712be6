// Motion estimation for the macroblock and its four 8x8 blocks at once, at
// whole samples, then half-sample refinement. Cost = SAD + lambda x vector
// bits. Two whole-sample searches: the exhaustive one over the whole vector
// range (-16..15 samples each way), and the predictive one, which tries the
// vectors around the macroblock and descends from the best of them.
#pragma once

#include <cstdint>

#include "encoder/MeDsp.h"

namespace qvenc {

struct MotionVector {
    int x = 0;  // half samples, -32..31
    int y = 0;
};

inline bool operator==(MotionVector a, MotionVector b) { return a.x == b.x && a.y == b.y; }

constexpr int kMinVector = -32;
constexpr int kMaxVector = 31;

// Bits of the two MVD codes that carry `v` against predictor `pred`.
int VectorBits(MotionVector v, MotionVector pred);
// The MVD component that reconstructs v from pred (modulo 64 into -32..31).
int VectorDifference(int v, int pred);

struct SearchArea {
    const MeDsp* dsp = nullptr;          // the encoder's kernel table
    const uint8_t* source = nullptr;     // luma origin of the padded source
    const uint8_t* reference = nullptr;  // luma origin of the bordered reference
    int stride = 0;                      // of both
    int x = 0;                           // macroblock position in samples
    int y = 0;
    int lambda = 1;  // weight of one vector bit against one unit of SAD
};

struct IntegerSearchResult {
    MotionVector macroblock;  // best one-vector candidate (even components)
    int macroblock_cost = 0;
    MotionVector block[4];  // best vector of each 8x8 block, raster order
    int block_cost[4] = {};
};

// Full search; every cost counts the vector bits against `pred`.
void IntegerSearch(const SearchArea& area, MotionVector pred, IntegerSearchResult* result);

// Predictive search, costs as IntegerSearch's: the zero vector, then the
// `count` whole-sample vectors of `starts` (clamped into the range; the
// neighbours' vectors and the predictor); then every second vector of the
// range each way, every vector within two of the best, and a descent from
// the best macroblock vector to the cheapest of its eight neighbours until
// none is cheaper; then a descent for each block from the best of its
// positions seen, by its four neighbours. A macroblock already matched to
// within a quarter per sample on average ends the search after the starts. About
// a third of the exhaustive search's positions.
void PredictiveSearch(const SearchArea& area, MotionVector pred, const MotionVector* starts,
                      int count, IntegerSearchResult* result);

// SAD of the size x size block at offset (bx, by) in the macroblock against
// the reference at vector v, interpolated at half-sample positions.
int BlockSad(const SearchArea& area, int bx, int by, int size, MotionVector v);

// Tries the eight half-sample neighbours of `start` within the vector range
// and returns the cheapest vector; its cost in *cost.
MotionVector RefineHalfSample(const SearchArea& area, int bx, int by, int size,
                              MotionVector start, MotionVector pred, int* cost);

}  // namespace qvenc
