// The fixed-point inverse DCT: worked figures, agreement of the entry points,
// the zero shortcuts, the intra clamp and the wrapping arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "decoder/Dct.h"

namespace {

using Block = std::array<int, 64>;
using Residual = std::array<short, 64>;
using Pixels = std::array<unsigned char, 64>;
using ResidualDct = void (*)(int*, short*, int);

// The block comes in by value, so a caller can hand the same coefficients to several transforms
// even if one of them writes into its input. Stride 8 packs the rows without gaps, so out[8 * r +
// c] is row r, column c.
Residual RunResidual(ResidualDct dct, Block block) {
    Residual out{};
    dct(block.data(), out.data(), 8);
    return out;
}

Pixels RunIntra(Block block) {
    Pixels out{};
    InvDctFixedPointIntra(block.data(), out.data(), 8);
    return out;
}

// Block from (row, column, value) triples.
struct Coefficient {
    int row;
    int column;
    int value;
};

// Positions not named stay zero, and a position given twice keeps its last value. Storage is
// row-major, so {1, 0, 25} lands at index 8.
Block MakeBlock(std::initializer_list<Coefficient> coefficients) {
    Block b{};
    for (const Coefficient& c : coefficients)
        b[8 * c.row + c.column] = c.value;
    return b;
}

// The positions the 10-coefficient transform may see as nonzero.
bool InTenPositions(int i) {
    int row = i / 8, column = i % 8;
    return (column <= 1 && row <= 3) || (column == 2 && row <= 1) || (column == 3 && row == 0);
}

// ---------------------------------------------------------------------------
// An independent model of the arithmetic: 64-bit integers reduced to 32-bit
// two's complement after every operation, with floor shifts.

struct W {
    // Invariant: v lies in the signed 32-bit range. The operators rely on it for their 64-bit
    // intermediates not to overflow.
    int64_t v;
};

// Keeps the low 32 bits and reads bit 31 as the sign, so 2147483648 becomes -2147483648. The mask
// also works for negative v, since int64_t is two's complement.
W Reduce(int64_t v) {
    int64_t low = v & 0xffffffffLL;
    return W{low >= 0x80000000LL ? low - 0x100000000LL : low};
}
W operator+(W a, W b) { return Reduce(a.v + b.v); }
W operator-(W a, W b) { return Reduce(a.v - b.v); }
// The constants used here are below 2^15 in magnitude, so a product stays under 2^46 before it is
// reduced.
W operator*(W a, int64_t k) { return Reduce(a.v * k); }
// Spells out the floor for negative values instead of relying on how the compiler shifts them: -5
// >> 1 gives -((5 - 1) >> 1) - 1 = -3. The magnitude does not grow, so no reduction is needed.
W operator>>(W a, int s) { return W{a.v >= 0 ? a.v >> s : -((-a.v - 1) >> s) - 1}; }
// Multiplies by a power of two because left-shifting a negative value was undefined before C++20.
W operator<<(W a, int s) { return Reduce(a.v * (int64_t{1} << s)); }

// One 8-point pass with constants scaled by 2^13. Inputs 0, 2, 4 and 6 form the even half e,
// inputs 1, 3, 5 and 7 the odd half o, and sums and differences of the two give mirrored outputs.
// Additions and multiplications wrap modulo 2^32, so their order cannot change the result; the
// right shift drops bits and must stay last.
void ModelKernel(const W x[8], int64_t round, int shift, W y[8]) {
    W r{round};
    W z1 = (x[2] + x[6]) * 4433;
    W t2 = z1 - x[6] * 15137;
    W t3 = z1 + x[2] * 6270;
    // Each entry of e contains exactly one of t0 and t1, so adding the rounding term to these two
    // rounds all eight outputs once.
    W t0 = ((x[0] + x[4]) << 13) + r;
    W t1 = ((x[0] - x[4]) << 13) + r;
    W e[4] = {t0 + t3, t1 + t2, t1 - t2, t0 - t3};
    W s1 = x[7] + x[1], s2 = x[5] + x[3], s3 = x[7] + x[3], s4 = x[5] + x[1];
    W z5 = (s3 + s4) * 9633;
    s1 = s1 * -7373;
    s2 = s2 * -20995;
    s3 = s3 * -16069 + z5;
    s4 = s4 * -3196 + z5;
    W o[4] = {x[7] * 2446 + s1 + s3, x[5] * 16819 + s2 + s4, x[3] * 25172 + s2 + s3,
              x[1] * 12299 + s1 + s4};
    for (int k = 0; k < 4; ++k) {
        // o is filled from input 7 down to input 1, hence the index 3 - k: outputs 0 and 7 combine
        // e[0] with o[3].
        y[k] = (e[k] + o[3 - k]) >> shift;
        y[7 - k] = (e[k] - o[3 - k]) >> shift;
    }
}

bool ModelAcZero(const W x[8]) {
    for (int k = 1; k < 8; ++k) {
        if (x[k].v != 0)
            return false;
    }
    return true;
}

// The row remembers which path produced it because the intra clamp treats the two paths
// differently.
struct ModelRow {
    W value[8];
    bool shortcut;
};

// Both passes of the full transform; `shortcuts` decides whether DC-only
// columns and rows skip the kernel.
std::array<ModelRow, 8> ModelTransform(const Block& block, bool shortcuts) {
    W work[64];
    for (int c = 0; c < 8; ++c) {
        W x[8], y[8];
        for (int k = 0; k < 8; ++k)
            x[k] = Reduce(block[c + 8 * k]);
        // For moderate DC values the kernel gives the same figure: (8192 * x + 1024) >> 11 is 4 *
        // x. From 2^18 on they part: the kernel wraps to -1048576 where the shortcut gives
        // 1048576.
        if (shortcuts && ModelAcZero(x)) {
            for (W& v : y)
                v = x[0] * 4;
        } else {
            // 1024 is half of 2^11. Shifting by 11 rather than 13 leaves two fraction bits in the
            // column results for the row pass.
            ModelKernel(x, 1024, 11, y);
        }
        for (int k = 0; k < 8; ++k)
            work[c + 8 * k] = y[k];
    }
    std::array<ModelRow, 8> rows;
    for (int r = 0; r < 8; ++r) {
        const W* x = work + 8 * r;
        rows[r].shortcut = shortcuts && ModelAcZero(x);
        if (rows[r].shortcut) {
            // The row kernel reduced to its DC term: 131072 / 8192 is 16, and 18 - 13 is 5. A DC
            // of 80 arrives here as 320, and 336 >> 5 is 10.
            for (W& v : rows[r].value)
                v = (x[0] + W{16}) >> 5;
        } else {
            // The shift of 18 removes the 13 bits of the constants, the two bits kept by the
            // columns and a final division by 8; 131072 is half of 2^18.
            ModelKernel(x, 131072, 18, rows[r].value);
        }
    }
    return rows;
}

// Models storing a result in a short by keeping its low 16 bits: 40000 becomes -25536.
short Low16(W v) {
    int64_t low = v.v & 0xffff;
    return static_cast<short>(low >= 0x8000 ? low - 0x10000 : low);
}

Residual ModelResidual(const Block& block, bool shortcuts) {
    std::array<ModelRow, 8> rows = ModelTransform(block, shortcuts);
    Residual out{};
    for (int i = 0; i < 64; ++i)
        out[i] = Low16(rows[i / 8].value[i % 8]);
    return out;
}

// Both rules look at the value after it is cut to 16 bits. A shortcut row saturates normally,
// while a kernel row gives 255 only for 256 to 4095 and 0 above that, so 4096 becomes 255 on one
// path and 0 on the other.
unsigned char ModelIntraByte(W v, bool shortcut) {
    int s = Low16(v);
    if (shortcut)
        return static_cast<unsigned char>(s >= 255 ? 255 : s < 0 ? 0 : s);
    if (s >= 0 && s <= 255)
        return static_cast<unsigned char>(s);
    return (s >= 256 && s <= 4095) ? 255 : 0;
}

Pixels ModelIntra(const Block& block, bool shortcuts) {
    std::array<ModelRow, 8> rows = ModelTransform(block, shortcuts);
    Pixels out{};
    for (int i = 0; i < 64; ++i)
        out[i] = ModelIntraByte(rows[i / 8].value[i % 8], rows[i / 8].shortcut);
    return out;
}

// ---------------------------------------------------------------------------
// Random blocks.

class RandomBlocks {
public:
    // A fixed seed repeats the same sequence of blocks on every run with a given standard library,
    // so the block number in a failure message can be found again.
    explicit RandomBlocks(unsigned seed) : rng_(seed) {}

    // Each position is nonzero with probability `density` (in percent) when
    // `allowed(i)` holds; values are uniform in lo..hi.
    template <typename Allowed>
    Block Make(int lo, int hi, int density, Allowed allowed) {
        std::uniform_int_distribution<int> value(lo, hi);
        std::uniform_int_distribution<int> percent(0, 99);
        Block b{};
        for (int i = 0; i < 64; ++i) {
            // Only allowed positions consume a percent draw, and a density of 100 fills all of
            // them because the draw ends at 99. A chosen position can still receive 0 when the
            // range includes it.
            if (allowed(i) && percent(rng_) < density)
                b[i] = value(rng_);
        }
        return b;
    }
    int Percent() { return std::uniform_int_distribution<int>(1, 100)(rng_); }

private:
    std::mt19937 rng_;
};

auto AnyPosition = [](int) { return true; };

// ---------------------------------------------------------------------------

constexpr int kWorkedFirstRow[8] = {11, 11, 12, 14, 15, 16, 17, 18};
constexpr int kWorkedLastRow[8] = {-1, 0, 2, 4, 7, 10, 11, 13};

Block WorkedBlock(int dc) { return MakeBlock({{0, 0, dc}, {0, 1, -30}, {1, 0, 25}, {1, 1, 7}}); }

TEST(InvDct, WorkedBlockFromFullAndTenCoefficient) {
    for (ResidualDct dct : {InvDctFixedPoint, InvDct10FixedPoint}) {
        Residual out = RunResidual(dct, WorkedBlock(80));
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(out[k], kWorkedFirstRow[k]) << "column " << k;
            EXPECT_EQ(out[56 + k], kWorkedLastRow[k]) << "column " << k;
        }
    }
}

TEST(InvDct, WorkedBlockIntra) {
    // These are the residual figures plus 118: the DC of 1024 exceeds 80 by 944, and 944 / 8 is
    // 118, with no remainder to disturb the rounding.
    constexpr int kFirst[8] = {129, 129, 130, 132, 133, 134, 135, 136};
    constexpr int kLast[8] = {117, 118, 120, 122, 125, 128, 129, 131};
    Pixels out = RunIntra(WorkedBlock(1024));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(out[k], kFirst[k]) << "column " << k;
        EXPECT_EQ(out[56 + k], kLast[k]) << "column " << k;
    }
}

TEST(InvDct, DcOnlyFigures) {
    struct Case {
        int dc;
        short expected;
    };
    // Each result is (4 * dc + 16) >> 5, which rounds dc / 8 with halves going up: 4 gives 32 >> 5
    // = 1, -4 gives 0 and -5 gives -4 >> 5 = -1. The ends of the range give -256 and 256.
    const Case cases[] = {{80, 10}, {4, 1}, {3, 0}, {-4, 0}, {-5, -1}, {-2048, -256}, {2047, 256}};
    for (const Case& c : cases) {
        for (ResidualDct dct : {InvDctFixedPoint, InvDct10FixedPoint, InvDct1FixedPoint}) {
            Residual out = RunResidual(dct, MakeBlock({{0, 0, c.dc}}));
            for (short v : out)
                ASSERT_EQ(v, c.expected) << "dc " << c.dc;
        }
    }
}

TEST(InvDct, DcOnlyEntryPointsAgreeOverTheWholeRange) {
    for (int dc = -2048; dc <= 2047; ++dc) {
        Block block = MakeBlock({{0, 0, dc}});
        Residual one = RunResidual(InvDct1FixedPoint, block);
        ASSERT_EQ(one, RunResidual(InvDctFixedPoint, block)) << "dc " << dc;
        ASSERT_EQ(one, RunResidual(InvDct10FixedPoint, block)) << "dc " << dc;
        // With shortcuts off the model runs the kernel in both passes, so this also ties the
        // DC-only results to the full arithmetic.
        ASSERT_EQ(one, ModelResidual(block, false)) << "dc " << dc;
    }
}

TEST(InvDct, DcOnlyLeavesTheBlockAlone) {
    Block block = WorkedBlock(80);
    Block before = block;
    Residual out{};
    InvDct1FixedPoint(block.data(), out.data(), 8);
    EXPECT_EQ(block, before);
}

TEST(InvDct, IntraDcOnlyFigures) {
    struct Case {
        int dc;
        int expected;
    };
    // -8 comes out as -1 and 2047 as 256 before clamping, so these two cases exercise both limits.
    const Case cases[] = {{1024, 128}, {2032, 254}, {8, 1}, {0, 0}, {-8, 0}, {2047, 255}};
    for (const Case& c : cases) {
        Pixels out = RunIntra(MakeBlock({{0, 0, c.dc}}));
        for (unsigned char v : out)
            ASSERT_EQ(v, c.expected) << "dc " << c.dc;
    }
}

// A block with DC = 8 * v and, when `with_ac`, coefficient (0, 1) = 1 gives
// v at all 64 positions: the AC term is far too small to move the rounding,
// but it sends every row through the kernel instead of the DC-only shortcut.
// The two paths clamp differently above 4095.
TEST(InvDct, IntraClampLaneRule) {
    struct Case {
        int value;
        bool with_ac;
        int expected;
    };
    const Case cases[] = {
        {0, true, 0},       {255, true, 255},  {256, true, 255},   {300, true, 255},
        {4095, true, 255},  {4096, true, 0},   {5000, true, 0},    {-1, true, 0},
        {-5, true, 0},      {0, false, 0},     {255, false, 255},  {300, false, 255},
        {4096, false, 255}, {5000, false, 255}, {-5, false, 0},
    };
    for (const Case& c : cases) {
        // The AC term reaches each row as 4 and moves a sum by at most 4 * 11363 = 45452. That is
        // less than the rounding term 131072, so the shift by 18 still yields the value itself.
        Block block = MakeBlock({{0, 0, 8 * c.value}, {0, 1, c.with_ac ? 1 : 0}});
        // Checking the residual first confirms the value before clamping, so a wrong pixel points
        // at the clamp.
        Residual residual = RunResidual(InvDctFixedPoint, block);
        Pixels pixels = RunIntra(block);
        for (int i = 0; i < 64; ++i) {
            ASSERT_EQ(residual[i], c.value) << "value " << c.value << " position " << i;
            ASSERT_EQ(pixels[i], c.expected) << "value " << c.value << " ac " << c.with_ac;
        }
    }
}

TEST(InvDct, TenCoefficientMatchesFullOnItsPositions) {
    RandomBlocks random(1);
    for (int n = 0; n < 20000; ++n) {
        Block block = random.Make(-2048, 2047, random.Percent(), InTenPositions);
        Residual full = RunResidual(InvDctFixedPoint, block);
        ASSERT_EQ(RunResidual(InvDct10FixedPoint, block), full) << "block " << n;

        // Whatever lies outside the 11 positions is never looked at.
        Block garbage = random.Make(std::numeric_limits<int>::min(),
                                    std::numeric_limits<int>::max(), 100,
                                    [](int i) { return !InTenPositions(i); });
        // The allowed positions of garbage are still zero here. Copying the coefficients in leaves
        // the two inputs different only at the other 53 positions.
        for (int i = 0; i < 64; ++i) {
            if (InTenPositions(i))
                garbage[i] = block[i];
        }
        ASSERT_EQ(RunResidual(InvDct10FixedPoint, garbage), full) << "block " << n;
    }
}

// Blocks shaped so that many columns or rows have no AC input; the shortcuts
// must give exactly what the kernel gives.
TEST(InvDct, ShortcutsGiveTheKernelResult) {
    struct Shape {
        const char* name;
        bool (*allowed)(int);
    };
    // Column 0 alone makes every row DC-only after the first pass; row 0 alone makes every column
    // DC-only and leaves the AC work to the rows. The remaining shapes mix both paths.
    const Shape shapes[] = {
        {"column 0", [](int i) { return i % 8 == 0; }},
        {"row 0", [](int i) { return i < 8; }},
        {"row 0 and column 0", [](int i) { return i < 8 || i % 8 == 0; }},
        {"ten positions", InTenPositions},
        {"anywhere", [](int) { return true; }},
    };
    RandomBlocks random(2);
    for (const Shape& shape : shapes) {
        for (int n = 0; n < 5000; ++n) {
            Block block = random.Make(-2048, 2047, random.Percent(), shape.allowed);
            ASSERT_EQ(RunResidual(InvDctFixedPoint, block), ModelResidual(block, false))
                << shape.name << " block " << n;
            // The two clamp rules agree here because a DC-only row stays below 4096: eight column
            // coefficients of at most 2048 give roughly 2048 * (1 + 7 * 1.39) / 8, about 2750.
            ASSERT_EQ(RunIntra(block), ModelIntra(block, false)) << shape.name << " block " << n;
        }
    }
}

// Far outside the coefficient range the arithmetic wraps; the results are
// still those of 32-bit two's complement arithmetic, computed without
// undefined behaviour.
TEST(InvDct, WrapsLikeThirtyTwoBitArithmetic) {
    struct Range {
        int lo;
        int hi;
    };
    const Range ranges[] = {{-2048, 2047},
                            {-40000, 40000},
                            {-(1 << 20), 1 << 20},
                            {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}};
    RandomBlocks random(3);
    for (const Range& range : ranges) {
        for (int n = 0; n < 5000; ++n) {
            Block block = random.Make(range.lo, range.hi, random.Percent(), AnyPosition);
            // The model must take the shortcuts here, since for large DC values they wrap
            // differently from the kernel.
            ASSERT_EQ(RunResidual(InvDctFixedPoint, block), ModelResidual(block, true))
                << "range " << range.lo << " block " << n;
            ASSERT_EQ(RunIntra(block), ModelIntra(block, true))
                << "range " << range.lo << " block " << n;
        }
    }
    // All three give a residual of 0 through wrapping: four times the minimum is 0, four times the
    // maximum is -4, and 2^29 becomes -2^31, whose shifted value -2^26 has 16 zero low bits.
    for (int dc : {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1 << 29}) {
        Block block = MakeBlock({{0, 0, dc}});
        EXPECT_EQ(RunResidual(InvDct1FixedPoint, block), ModelResidual(block, true)) << dc;
    }
}

// `out`, filled with `canary` and then given an 8 x 8 block at stride 16,
// holds `expected` row by row and the canary in the other columns.
template <typename T>
::testing::AssertionResult BlockAmidCanaries(const std::vector<T>& out,
                                             const std::array<T, 64>& expected, T canary) {
    for (int i = 0; i < 16 * 8; ++i) {
        const int row = i / 16, column = i % 16;
        const T want = column < 8 ? expected[8 * row + column] : canary;
        // Unary plus promotes a byte to int, so the message shows a number rather than a
        // character.
        if (out[i] != want)
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << +out[i] << ", not " << +want;
    }
    return ::testing::AssertionSuccess();
}

TEST(InvDct, WideStrideWritesOnlyTheBlock) {
    // 23130 is far above what eleven coefficients of at most 300 can produce, so a stray residual
    // cannot pass for the canary.
    constexpr short kCanary = 0x5a5a;
    RandomBlocks random(4);
    Block block = random.Make(-300, 300, 100, InTenPositions);
    for (ResidualDct dct : {InvDctFixedPoint, InvDct10FixedPoint, InvDct1FixedPoint}) {
        // The expected block comes from the same transform at stride 8, so this test checks
        // placement and leaves the values to the other tests.
        Residual expected = RunResidual(dct, block);
        std::vector<short> out(16 * 8, kCanary);
        // Each transform gets a fresh copy, so anything one writes into its input cannot reach the
        // next.
        Block work = block;
        dct(work.data(), out.data(), 16);
        ASSERT_TRUE(BlockAmidCanaries(out, expected, kCanary));
    }

    constexpr unsigned char kByteCanary = 0xa5;
    Block intra = MakeBlock({{0, 0, 1024}, {2, 3, -50}, {5, 1, 90}});
    Pixels expected_pixels = RunIntra(intra);
    std::vector<unsigned char> pixels(16 * 8, kByteCanary);
    InvDctFixedPointIntra(intra.data(), pixels.data(), 16);
    ASSERT_TRUE(BlockAmidCanaries(pixels, expected_pixels, kByteCanary));
}

}  // namespace
