#include "encoder/MotionSearch.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

#include "encoder/CodeBooks.h"

namespace qvenc {
namespace {

constexpr int kIntegerRange = 16;  // samples: vectors -16..15
// The predictive search's early end: a macroblock SAD of at most a quarter
// per sample, where a better vector can win little (a higher bar, one per
// sample, cost up to 0.05 dB at the same bits on natural content).
constexpr int kGoodEnoughSad = 64;
constexpr int kMaxDescentSteps = 32;
// The coarse pass: every second vector each way, a quarter of the range.
constexpr int kGridStep = 2;
// The box of vectors searched whole around the best of the coarse pass.
constexpr int kBoxRadius = 2;

// MVD code lengths, indexed by the difference + 32.
struct MvdLengths {
    int bits[64];
    MvdLengths() {
        for (int d = kMinVector; d <= kMaxVector; ++d)
            bits[d - kMinVector] = CodeBooks().mvd.Get(d).length;
    }
};

int ComponentBits(int v, int pred) {
    static const MvdLengths lengths;
    return lengths.bits[VectorDifference(v, pred) - kMinVector];
}

// One macroblock's whole-sample search: the best macroblock and block
// vectors over the positions visited, each position visited once.
class Search {
public:
    Search(const SearchArea& area, MotionVector pred, IntegerSearchResult* result)
        : area_(area), result_(result) {
        src_ = area.source + static_cast<ptrdiff_t>(area.y) * area.stride + area.x;
        ref_ = area.reference + static_cast<ptrdiff_t>(area.y) * area.stride + area.x;
        std::fill(std::begin(seen_), std::end(seen_), 0u);
        for (int d = -kIntegerRange; d < kIntegerRange; ++d) {
            bits_x_[d + kIntegerRange] = area.lambda * ComponentBits(2 * d, pred.x);
            bits_y_[d + kIntegerRange] = area.lambda * ComponentBits(2 * d, pred.y);
        }
    }

    // The macroblock cost at whole-sample (dx, dy), -16..15 each; the
    // position's SADs update the bests.
    int Visit(int dx, int dy) {
        const int row = dy + kIntegerRange;
        const uint32_t bit = 1u << (dx + kIntegerRange);
        int& cost = cost_[row][dx + kIntegerRange];
        if (seen_[row] & bit)
            return cost;
        seen_[row] |= bit;
        MotionVector v{2 * dx, 2 * dy};
        int sad[4];
        area_.dsp->quad16(src_, ref_ + static_cast<ptrdiff_t>(dy) * area_.stride + dx, area_.stride,
                          sad);
        const int bits_cost = BitsCost(dx, dy);
        cost = sad[0] + sad[1] + sad[2] + sad[3] + bits_cost;
        if (cost < best_mb_) {
            best_mb_ = cost;
            best_mb_sad_ = cost - bits_cost;
            result_->macroblock = v;
        }
        for (int k = 0; k < 4; ++k)
            if (sad[k] + bits_cost < best_block_[k]) {
                best_block_[k] = sad[k] + bits_cost;
                result_->block[k] = v;
            }
        return cost;
    }

    // Every kGridStep-th vector of the range each way.
    void VisitGrid() {
        for (int dy = -kIntegerRange; dy < kIntegerRange; dy += kGridStep)
            for (int dx = -kIntegerRange; dx < kIntegerRange; dx += kGridStep)
                Visit(dx, dy);
    }

    // Every vector within `radius` of the best macroblock vector.
    void VisitBox(int radius) {
        const int x = result_->macroblock.x / 2;
        const int y = result_->macroblock.y / 2;
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx)
                if (Inside(x + dx) && Inside(y + dy))
                    Visit(x + dx, y + dy);
    }

    // From the best macroblock vector, steps to the cheapest of its eight
    // neighbours while one is cheaper.
    void DescendMacroblock() {
        int x = result_->macroblock.x / 2;
        int y = result_->macroblock.y / 2;
        for (int step = 0; step < kMaxDescentSteps; ++step) {
            static const int kSteps[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                             {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (const auto& d : kSteps)
                if (Inside(x + d[0]) && Inside(y + d[1]))
                    Visit(x + d[0], y + d[1]);
            if (result_->macroblock.x == 2 * x && result_->macroblock.y == 2 * y)
                return;
            x = result_->macroblock.x / 2;
            y = result_->macroblock.y / 2;
        }
    }

    // The same descent for block k on its own SAD.
    void DescendBlock(int k) {
        const ptrdiff_t at = (k >> 1) * 8 * area_.stride + (k & 1) * 8;
        MotionVector best = result_->block[k];
        for (int step = 0; step < kMaxDescentSteps; ++step) {
            static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            const MotionVector center = best;
            for (const auto& d : kSteps) {
                const int x = center.x / 2 + d[0];
                const int y = center.y / 2 + d[1];
                if (!Inside(x) || !Inside(y))
                    continue;
                MotionVector v{2 * x, 2 * y};
                int cost = area_.dsp->sad8[0][0](
                               src_ + at, ref_ + at + static_cast<ptrdiff_t>(y) * area_.stride + x,
                               area_.stride) +
                           BitsCost(x, y);
                if (cost < best_block_[k]) {
                    best_block_[k] = cost;
                    best = v;
                }
            }
            if (best == center)
                break;
        }
        result_->block[k] = best;
    }

    bool GoodEnough() const { return best_mb_sad_ <= kGoodEnoughSad; }

    void Finish() {
        result_->macroblock_cost = best_mb_;
        for (int k = 0; k < 4; ++k)
            result_->block_cost[k] = best_block_[k];
    }

    // lambda x the bits of whole-sample vector (dx, dy) against the predictor.
    int BitsCost(int dx, int dy) const {
        return bits_x_[dx + kIntegerRange] + bits_y_[dy + kIntegerRange];
    }

    static bool Inside(int d) { return d >= -kIntegerRange && d < kIntegerRange; }
    static int Clamp(int d) { return std::min(std::max(d, -kIntegerRange), kIntegerRange - 1); }

private:
    const SearchArea& area_;
    IntegerSearchResult* result_;
    const uint8_t* src_;
    const uint8_t* ref_;
    int best_mb_ = INT_MAX;
    int best_mb_sad_ = INT_MAX;
    int best_block_[4] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    uint32_t seen_[2 * kIntegerRange];
    int bits_x_[2 * kIntegerRange];
    int bits_y_[2 * kIntegerRange];
    int cost_[2 * kIntegerRange][2 * kIntegerRange];
};

}  // namespace

int VectorDifference(int v, int pred) {
    int d = v - pred;
    if (d > kMaxVector)
        d -= 64;
    else if (d < kMinVector)
        d += 64;
    return d;
}

int VectorBits(MotionVector v, MotionVector pred) {
    return ComponentBits(v.x, pred.x) + ComponentBits(v.y, pred.y);
}

void IntegerSearch(const SearchArea& area, MotionVector pred, IntegerSearchResult* result) {
    Search search(area, pred, result);
    // The zero vector first, so that it wins ties.
    search.Visit(0, 0);
    for (int dy = -kIntegerRange; dy < kIntegerRange; ++dy)
        for (int dx = -kIntegerRange; dx < kIntegerRange; ++dx)
            search.Visit(dx, dy);
    search.Finish();
}

void PredictiveSearch(const SearchArea& area, MotionVector pred, const MotionVector* starts,
                      int count, IntegerSearchResult* result) {
    Search search(area, pred, result);
    search.Visit(0, 0);
    for (int i = 0; i < count; ++i)
        search.Visit(Search::Clamp(starts[i].x >> 1), Search::Clamp(starts[i].y >> 1));
    if (!search.GoodEnough()) {
        search.VisitGrid();
        search.VisitBox(kBoxRadius);
        search.DescendMacroblock();
        for (int k = 0; k < 4; ++k)
            search.DescendBlock(k);
    }
    search.Finish();
}

int BlockSad(const SearchArea& area, int bx, int by, int size, MotionVector v) {
    ptrdiff_t stride = area.stride;
    const uint8_t* src = area.source + (area.y + by) * stride + area.x + bx;
    const uint8_t* ref =
        area.reference + (area.y + by + (v.y >> 1)) * stride + area.x + bx + (v.x >> 1);
    const SadFn sad =
        size == 16 ? area.dsp->sad16[v.y & 1][v.x & 1] : area.dsp->sad8[v.y & 1][v.x & 1];
    return sad(src, ref, stride);
}

MotionVector RefineHalfSample(const SearchArea& area, int bx, int by, int size,
                              MotionVector start, MotionVector pred, int* cost) {
    MotionVector best = start;
    int best_cost = BlockSad(area, bx, by, size, start) + area.lambda * VectorBits(start, pred);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            MotionVector v{start.x + dx, start.y + dy};
            if ((dx == 0 && dy == 0) || v.x < kMinVector || v.x > kMaxVector ||
                v.y < kMinVector || v.y > kMaxVector)
                continue;
            int c = BlockSad(area, bx, by, size, v) + area.lambda * VectorBits(v, pred);
            if (c < best_cost) {
                best_cost = c;
                best = v;
            }
        }
    *cost = best_cost;
    return best;
}

}  // namespace qvenc
