// The printed results: one table of comparisons (our time, the peer's, the
// ratio of the two over rounds, and the ratio of the fastest rounds, which
// a loaded machine disturbs least) and the size ladder.
#pragma once

#include <string>
#include <vector>

#include "bench/peers/Rounds.h"

struct Comparison {
    std::string what;   // e.g. "decode 0.260 bpp"
    std::string level;  // e.g. "SIMD", "C"
    std::string note;   // how the pair was matched
    size_t ours = 0;    // task indices
    size_t peer = 0;
    double scale = 1e6;  // seconds per item to the printed unit
    double goal = 0;     // the largest ratio the goal allows; 0: no goal
};

void PrintComparisons(const std::vector<Comparison>& rows, const RoundTimes& times,
                      const char* unit);

struct LadderRow {
    std::string size;
    double bpp = 0;
    size_t c_task = 0;
    size_t simd_task = 0;
    size_t bgra_task = 0;    // ours at the best level, one picture
    size_t libyuv_task = 0;  // I420ToARGB at its best level, the same planes
};

// With each size's SIMD decode cost per pixel over that of the size named
// `reference` ("1920 x 1080").
void PrintLadder(const std::vector<LadderRow>& rows, const RoundTimes& times,
                 const std::string& reference);
