/*
 * Tests the encoder's motion search with motion that is known in advance. The fixture loads one
 * textured picture as both reference and source, then overwrites blocks of the source with the
 * prediction for a chosen vector, so a search that works must return that vector at zero cost.
 * Vectors are in half samples, so even components mean whole-sample motion. The full, predictive
 * and half-sample searches are covered this way, and plain tests check the wrapping of vector
 * differences and the choice of quantiser steps.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "decoder/CodeTables.h"
#include "encoder/BorderedPicture.h"
#include "encoder/CodeBooks.h"
#include "encoder/Dquant.h"
#include "encoder/MotionSearch.h"
#include "tests/support/PredictionModel.h"
#include "tools/qvenc/SyntheticSource.h"
#include "tools/qvenc/YuvView.h"

namespace {

// The macroblock sits far enough inside the picture for the vectors in use. With x from -32 to 31
// half samples, a prediction at kMbX reads columns 16 to 63 of 96, and at kMbY the rows 32 to 79.
constexpr int kSize = 96;
constexpr int kMbX = 32;
constexpr int kMbY = 48;

// A textured reference with filled borders, and a source picture built from
// it sample by sample.
class MotionSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::YuvPicture texture;
        qv::MakeSyntheticPicture({qv::SyntheticPattern::kHorizontalBands, kSize, kSize, 11}, 0,
                                 &texture);
        reference_.Allocate(kSize, kSize);
        reference_.Load(qv::ViewOf(texture));
        reference_.FillBorders();
        source_.Allocate(kSize, kSize);
        source_.Load(qv::ViewOf(texture));
        // The search area holds raw pointers into the two pictures, so they are taken after
        // Allocate. One stride serves both planes, which works because both pictures have the same
        // size.
        area_.source = source_.origin(0);
        area_.reference = reference_.origin(0);
        area_.stride = source_.luma_stride();
        area_.x = kMbX;
        area_.y = kMbY;
        // With a weight of zero the vector bits add nothing, so the cost is the plain sum of
        // absolute differences and a perfect match costs exactly 0.
        area_.lambda = 0;
        qvenc::MeDspInitC(&dsp_);
        area_.dsp = &dsp_;
    }
    // The reference sample a vector (half samples) predicts for (x, y).
    int Predicted(int x, int y, qvenc::MotionVector v) const {
        // The shift rounds down, also for negative vectors, and the low bit adds the half sample
        // back: -3 gives whole offset -2 and half flag 1, which is -1.5 samples.
        const uint8_t* s = reference_.origin(0) + (y + (v.y >> 1)) * reference_.luma_stride() +
                           x + (v.x >> 1);
        const int stride = reference_.luma_stride();
        return model::HalfSamplePrediction(v.x & 1, v.y & 1,
                                           [&](int dx, int dy) { return s[dy * stride + dx]; });
    }
    // Makes the macroblock's 8x8 block k of the source the prediction at v.
    void MoveBlock(int k, qvenc::MotionVector v) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit 0 of k selects the column and bit 1 the row, so block 2 starts at x 32, y
                // 56.
                int px = kMbX + 8 * (k & 1) + x;
                int py = kMbY + 8 * (k >> 1) + y;
                // Reads the reference and writes the source, so blocks can be moved in any order,
                // and repeatedly, without one move affecting the next.
                source_.origin(0)[py * source_.luma_stride() + px] =
                    static_cast<uint8_t>(Predicted(px, py, v));
            }
    }
    qvenc::BorderedPicture reference_;
    qvenc::BorderedPicture source_;
    qvenc::SearchArea area_;
    qvenc::MeDsp dsp_;
};

TEST_F(MotionSearchTest, IntegerSearchFindsWholeSampleMotionOverTheRange) {
    // All components are even because this search is expected to return whole-sample vectors. The
    // extremes are -32 and 30, as 31 would need interpolation.
    const qvenc::MotionVector cases[] = {{0, 0},   {6, -4},   {-32, -32},
                                         {30, 30}, {-32, 30}, {30, -32}};
    for (qvenc::MotionVector v : cases) {
        // All four blocks are rewritten for each vector, so nothing remains from the previous
        // case.
        for (int k = 0; k < 4; ++k)
            MoveBlock(k, v);
        qvenc::IntegerSearchResult result;
        qvenc::IntegerSearch(area_, qvenc::MotionVector{}, &result);
        EXPECT_EQ(result.macroblock, v) << v.x << "," << v.y;
        EXPECT_EQ(result.macroblock_cost, 0);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(result.block[k], v) << "block " << k;
    }
}

// The predictive search finds whole-sample motion over the range from no
// start at all (its coarse pass and descent), and takes a start that
// matches.
TEST_F(MotionSearchTest, PredictiveSearchFindsMotionWithAndWithoutStarts) {
    const qvenc::MotionVector cases[] = {{0, 0},   {6, -4},   {-32, -32}, {30, 30},
                                         {-32, 30}, {30, -32}, {-14, 2}};
    for (qvenc::MotionVector v : cases) {
        for (int k = 0; k < 4; ++k)
            MoveBlock(k, v);
        // The first start is wrong for all the cases and the second is the answer. A count of 0
        // passes no starts, so the search must find the motion by itself; a count of 2 checks that
        // a poor first candidate does not hide the good one.
        const qvenc::MotionVector starts[] = {{-20, 8}, v};
        for (int count : {0, 2}) {
            qvenc::IntegerSearchResult result;
            qvenc::PredictiveSearch(area_, qvenc::MotionVector{}, starts, count, &result);
            EXPECT_EQ(result.macroblock, v) << v.x << "," << v.y << " starts " << count;
            EXPECT_EQ(result.macroblock_cost, 0);
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(result.block[k], v) << "block " << k << " starts " << count;
        }
    }
}

// Each block's descent finds its own vector near the macroblock's, and a
// block's cost is its own SAD plus the vector bits.
TEST_F(MotionSearchTest, PredictiveSearchRefinesEachBlock) {
    const qvenc::MotionVector vectors[4] = {{10, 4}, {12, 4}, {10, 6}, {8, 2}};
    for (int k = 0; k < 4; ++k)
        MoveBlock(k, vectors[k]);
    qvenc::IntegerSearchResult result;
    // A count of 1 offers just the vector of block 0. The other three differ from it by at most
    // one whole sample in x and in y, and must be reached by each block's own descent.
    qvenc::PredictiveSearch(area_, qvenc::MotionVector{}, vectors, 1, &result);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(result.block[k], vectors[k]) << "block " << k;
        EXPECT_EQ(result.block_cost[k], 0) << "block " << k;
    }
}

TEST_F(MotionSearchTest, BlocksFindTheirOwnVectors) {
    // The vectors lie far apart, so the blocks cannot be found by looking close to a common
    // macroblock vector; the full search has to keep a separate best for each block.
    const qvenc::MotionVector vectors[4] = {{-32, 0}, {30, 2}, {0, -32}, {8, 30}};
    for (int k = 0; k < 4; ++k)
        MoveBlock(k, vectors[k]);
    qvenc::IntegerSearchResult result;
    qvenc::IntegerSearch(area_, qvenc::MotionVector{}, &result);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(result.block[k], vectors[k]) << "block " << k;
        EXPECT_EQ(result.block_cost[k], 0) << "block " << k;
    }
    // No single vector fits all four blocks, so the macroblock as a whole must keep some error.
    EXPECT_GT(result.macroblock_cost, 0);
}

TEST_F(MotionSearchTest, HalfSampleRefinementFindsInterpolatedMotion) {
    // Clearing the low bit rounds down, so -3 starts from -4 and 31 from 30. The true vector is
    // then at most one half-sample step from the start in each direction.
    const qvenc::MotionVector cases[] = {{1, 0}, {0, -1}, {-3, 5}, {31, 31}, {-31, 31}, {7, -31}};
    for (qvenc::MotionVector v : cases) {
        for (int k = 0; k < 4; ++k)
            MoveBlock(k, v);
        // Start from the integer vector next to the true one.
        qvenc::MotionVector start{v.x & ~1, v.y & ~1};
        // Starts at a value that no match can produce, so the check for 0 also shows that the
        // search wrote the cost.
        int cost = -1;
        qvenc::MotionVector found =
            qvenc::RefineHalfSample(area_, 0, 0, 16, start, qvenc::MotionVector{}, &cost);
        EXPECT_EQ(found, v) << v.x << "," << v.y;
        EXPECT_EQ(cost, 0);
        // Measures the lower right 8x8 block separately at the found vector, which checks the
        // block offsets as well as the full 16x16 case.
        EXPECT_EQ(qvenc::BlockSad(area_, 8, 8, 8, v), 0);
    }
}

TEST_F(MotionSearchTest, RefinementStaysInsideTheVectorRange) {
    // The best match lies beyond the range; refinement must stop at its edge.
    for (int k = 0; k < 4; ++k)
        MoveBlock(k, qvenc::MotionVector{-34, 33});
    int cost = 0;
    qvenc::MotionVector found =
        qvenc::RefineHalfSample(area_, 0, 0, 16, qvenc::MotionVector{-32, 30}, {}, &cost);
    // The start is already at the lower x limit and close to the upper y limit, while the content
    // pulls towards -34 and 33. Only the limit on the side of the pull is checked in each
    // direction.
    EXPECT_GE(found.x, qvenc::kMinVector);
    EXPECT_LE(found.y, qvenc::kMaxVector);
}

TEST_F(MotionSearchTest, VectorBitsWeighTheChoice) {
    // On a flat picture every vector predicts equally well: the vector that
    // costs fewest bits against the predictor wins.
    qv::YuvPicture flat;
    qv::MakeSyntheticPicture({qv::SyntheticPattern::kFlat, kSize, kSize, 1}, 0, &flat);
    std::fill(flat.y.begin(), flat.y.end(), 77);
    reference_.Load(qv::ViewOf(flat));
    // Loading replaces the picture, so the borders must be filled again; otherwise they could
    // still hold samples of the old texture and vectors would no longer be equal in error.
    reference_.FillBorders();
    source_.Load(qv::ViewOf(flat));
    // A nonzero weight is what breaks the tie: all errors are zero, so the cost is 4 times the
    // vector bits and is smallest when the vector equals the predictor.
    area_.lambda = 4;
    qvenc::IntegerSearchResult result;
    qvenc::IntegerSearch(area_, qvenc::MotionVector{10, -6}, &result);
    EXPECT_EQ(result.macroblock, (qvenc::MotionVector{10, -6}));
    EXPECT_EQ(result.macroblock_cost, 4 * 2);  // two one-bit MVD codes
}

TEST(VectorDifference, ReconstructsEveryVectorFromEveryPredictor) {
    // The decoder adds the difference to the predictor and wraps into range.
    for (int v = qvenc::kMinVector; v <= qvenc::kMaxVector; ++v)
        for (int pred = qvenc::kMinVector; pred <= qvenc::kMaxVector; ++pred) {
            // For vector 31 and predictor -32 the plain difference 63 is sent as -1. Adding it
            // back gives -33, which is below -32, so 64 is added and 31 returns.
            int d = qvenc::VectorDifference(v, pred);
            ASSERT_GE(d, -32);
            ASSERT_LE(d, 31);
            int r = d + pred;
            if (r > 31)
                r -= 64;
            else if (r < -32)
                r += 64;
            ASSERT_EQ(r, v) << "pred " << pred;
        }
    EXPECT_EQ(qvenc::VectorBits({0, 0}, {0, 0}), 2);
    EXPECT_EQ(qvenc::VectorBits({31, -32}, {-32, 31}),
              2 * qvenc::CodeBooks().mvd.Get(-1).length);  // 63 and -63 wrap to -1 and 1
}

// A step can change the quantiser by at most 2, and fields 0 to 3 stand for -1, -2, +1 and +2,
// with -1 for no change. A distant target is approached in part: from 10 towards 30 the result is
// 12.
TEST(StepTowards, FieldsAndClamps) {
    struct Case {
        int current, desired, field, quant;
    };
    const Case cases[] = {
        {10, 10, -1, 0}, {10, 9, 0, 9},   {10, 8, 1, 8},  {10, 11, 2, 11}, {10, 12, 3, 12},
        {10, 30, 3, 12}, {10, 1, 1, 8},   {31, 33, 3, 31}, {30, 32, 3, 31}, {2, 0, 1, 1},
        {1, -1, 1, 1},   {1, 0, 0, 1},    {31, 29, 1, 29},
    };
    for (const Case& c : cases) {
        qvenc::QuantStep step = qvenc::StepTowards(c.current, c.desired);
        EXPECT_EQ(step.field, c.field) << c.current << " -> " << c.desired;
        // Field -1 means that no step is sent, and it must not be used as an index into the step
        // table.
        if (c.field >= 0) {
            EXPECT_EQ(step.quant, c.quant) << c.current << " -> " << c.desired;
            int unclamped = c.current + nDeltaQuantTable[step.field];
            // The result is limited to 1 to 31 after the step: 30 with +2 would be 32 and becomes
            // 31, and 2 with -2 would be 0 and becomes 1.
            EXPECT_EQ(step.quant, unclamped < 1 ? 1 : unclamped > 31 ? 31 : unclamped);
        }
    }
}

}  // namespace
