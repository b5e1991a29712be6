#include "encoder/MotionSearch.h"

#include <climits>
#include <cstddef>
#include <cstdlib>

#include "encoder/CodeBooks.h"

namespace qvenc {
namespace {

constexpr int kIntegerRange = 16;  // samples: vectors -16..15

int ComponentBits(int v, int pred) {
    return CodeBooks().mvd.Get(VectorDifference(v, pred)).length;
}

// SADs of the four 8x8 blocks of a 16x16 area.
void Sad16x16(const uint8_t* a, const uint8_t* b, int stride, int sad[4]) {
    sad[0] = sad[1] = sad[2] = sad[3] = 0;
    for (int row = 0; row < 16; ++row) {
        const uint8_t* pa = a + static_cast<ptrdiff_t>(row) * stride;
        const uint8_t* pb = b + static_cast<ptrdiff_t>(row) * stride;
        int left = 0;
        int right = 0;
        for (int col = 0; col < 8; ++col)
            left += std::abs(pa[col] - pb[col]);
        for (int col = 8; col < 16; ++col)
            right += std::abs(pa[col] - pb[col]);
        int half = row < 8 ? 0 : 2;
        sad[half] += left;
        sad[half + 1] += right;
    }
}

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
    const uint8_t* src = area.source + static_cast<ptrdiff_t>(area.y) * area.stride + area.x;
    const uint8_t* ref = area.reference + static_cast<ptrdiff_t>(area.y) * area.stride + area.x;
    int best_mb = INT_MAX;
    int best_block[4] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    // The zero vector first, so that it wins ties.
    auto visit = [&](int dx, int dy) {
        MotionVector v{2 * dx, 2 * dy};
        int sad[4];
        Sad16x16(src, ref + static_cast<ptrdiff_t>(dy) * area.stride + dx, area.stride, sad);
        int bits_cost = area.lambda * VectorBits(v, pred);
        int mb_cost = sad[0] + sad[1] + sad[2] + sad[3] + bits_cost;
        if (mb_cost < best_mb) {
            best_mb = mb_cost;
            result->macroblock = v;
        }
        for (int k = 0; k < 4; ++k)
            if (sad[k] + bits_cost < best_block[k]) {
                best_block[k] = sad[k] + bits_cost;
                result->block[k] = v;
            }
    };
    visit(0, 0);
    for (int dy = -kIntegerRange; dy < kIntegerRange; ++dy)
        for (int dx = -kIntegerRange; dx < kIntegerRange; ++dx)
            if (dx != 0 || dy != 0)
                visit(dx, dy);
    result->macroblock_cost = best_mb;
    for (int k = 0; k < 4; ++k)
        result->block_cost[k] = best_block[k];
}

int BlockSad(const SearchArea& area, int bx, int by, int size, MotionVector v) {
    ptrdiff_t stride = area.stride;
    const uint8_t* src = area.source + (area.y + by) * stride + area.x + bx;
    const uint8_t* ref =
        area.reference + (area.y + by + (v.y >> 1)) * stride + area.x + bx + (v.x >> 1);
    int hx = v.x & 1;
    int hy = v.y & 1;
    int sad = 0;
    for (int row = 0; row < size; ++row) {
        const uint8_t* s = ref + row * stride;
        const uint8_t* t = s + stride;
        for (int col = 0; col < size; ++col) {
            int p;
            if (hx && hy)
                p = (s[col] + s[col + 1] + t[col] + t[col + 1] + 2) >> 2;
            else if (hx)
                p = (s[col] + s[col + 1] + 1) >> 1;
            else if (hy)
                p = (s[col] + t[col] + 1) >> 1;
            else
                p = s[col];
            sad += std::abs(src[row * stride + col] - p);
        }
    }
    return sad;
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
