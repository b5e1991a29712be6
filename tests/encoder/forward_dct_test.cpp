/*
 * Compares the encoder's integer 8x8 transform with a floating-point version computed straight
 * from the formula. Flat, alternating, sloped and pseudo-random blocks go through both, and the
 * results may differ by at most one. Two further tests need exact results: one for input rows that
 * lie further apart than eight samples, one for constant blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "encoder/ForwardDct.h"

namespace {

// The textbook definition in double precision.
void ReferenceDct(const int16_t in[64], double out[64]) {
    const double pi = std::acos(-1.0);
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += in[8 * y + x] * std::cos((2 * x + 1) * u * pi / 16) *
                           std::cos((2 * y + 1) * v * pi / 16);
            // The zero-frequency factors make the transform orthonormal. For DC the scale is 0.25
            // x 1/2 = 1/8, so a flat block of 255 gives 64 x 255 / 8 = 2040, eight times the
            // sample value.
            double cu = u == 0 ? 1 / std::sqrt(2.0) : 1;
            double cv = v == 0 ? 1 / std::sqrt(2.0) : 1;
            out[8 * v + u] = 0.25 * cu * cv * sum;
        }
}

TEST(ForwardDct, MatchesTheDefinitionWithinRounding) {
    // The sample member is a plain function pointer, so the lambdas below cannot capture anything;
    // whatever varies must arrive through x, y and seed.
    struct Case {
        const char* name;
        int (*sample)(int x, int y, unsigned seed);
    };
    const Case cases[] = {
        {"flat 255", [](int, int, unsigned) { return 255; }},
        {"flat -255", [](int, int, unsigned) { return -255; }},
        {"checkerboard", [](int x, int y, unsigned) { return (x + y) % 2 ? 255 : -255; }},
        {"ramp", [](int x, int y, unsigned) { return 16 * x - 9 * y; }},
        {"noise", [](int x, int y, unsigned seed) {
             // A small hash of position and seed in unsigned arithmetic, where overflow wraps by
             // definition, so each run sees the same noise.
             unsigned h = (seed * 2654435761u) ^ static_cast<unsigned>(x * 131 + y * 7919);
             h = (h ^ (h >> 13)) * 0x5bd1e995u;
             // The remainder is 0 to 510, so the sample is -255 to 255, the full range of a
             // difference between two 8-bit samples.
             return static_cast<int>((h ^ (h >> 15)) % 511) - 255;
         }},
    };
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 20; ++seed) {
            int16_t in[64];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    in[8 * y + x] = static_cast<int16_t>(c.sample(x, y, seed));
            int32_t got[64];
            double want[64];
            qvenc::ForwardDct8x8(in, 8, got);
            ReferenceDct(in, want);
            // The output is integer and the reference is not, so an exact comparison is
            // impossible; the allowed error is one unit in either direction.
            for (int i = 0; i < 64; ++i)
                ASSERT_LE(std::fabs(got[i] - want[i]), 1.0)
                    << c.name << " seed " << seed << " coefficient " << i;
        }
}

TEST(ForwardDct, ReadsRowsAtTheStride) {
    int16_t wide[8 * 16];
    int16_t tight[64];
    // Columns 8 to 15 hold 999 while the block itself stays below 200, so a transform that read
    // past column 7 or stepped by 8 instead of 16 would give different coefficients.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            wide[16 * y + x] = static_cast<int16_t>(x < 8 ? (x * 31 + y * 17) % 200 : 999);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tight[8 * y + x] = wide[16 * y + x];
    int32_t a[64], b[64];
    qvenc::ForwardDct8x8(wide, 16, a);
    qvenc::ForwardDct8x8(tight, 8, b);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

TEST(ForwardDct, DcIsEightTimesTheMean) {
    // The decoder reconstructs an intra block's level from DC = 8 x level.
    for (int level : {0, 1, 17, 128, 254, 255}) {
        int16_t in[64];
        for (int16_t& s : in)
            s = static_cast<int16_t>(level);
        int32_t out[64];
        qvenc::ForwardDct8x8(in, 8, out);
        // No tolerance here: level 17 must give exactly 136, and the other 63 coefficients must be
        // exactly zero.
        EXPECT_EQ(out[0], 8 * level);
        for (int i = 1; i < 64; ++i)
            EXPECT_EQ(out[i], 0) << "level " << level << " coefficient " << i;
    }
}

}  // namespace
