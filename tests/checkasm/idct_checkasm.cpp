// The inverse-transform table at every level against the C reference, over
// the whole coefficient domain: sparse and dense random blocks, the
// extremes -2048 and 2047 in sign patterns that drive the row pass past
// 16 bits (where residuals wrap and intra samples clamp on the pattern),
// columns whose column-pass outputs sit around the 16-bit edge, DC-only
// blocks, blocks confined to the low rows or columns, and rows and columns
// that take the zero shortcuts, each entry of a shape on blocks of that
// shape; no entry may change the block but the intra entries that clear
// it, which must leave it all zero.
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "decoder/IdctDsp.h"
#include "tests/checkasm/Checkasm.h"

namespace {

using Residuals = checkasm::GuardedRows<int16_t>;
using Samples = checkasm::GuardedRows<uint8_t>;
using checkasm::Random;

using Block = std::array<int32_t, 64>;

// Positions the 10-coefficient transform may see: column 0 rows 0-3,
// column 1 rows 0-3, column 2 rows 0-1, column 3 row 0.
bool InTenPositions(int i) {
    const int row = i / 8;
    const int col = i % 8;
    return (col <= 1 && row <= 3) || (col == 2 && row <= 1) || (col == 3 && row == 0);
}

// Column `c` shaped like basis function `f` of the column pass at an
// amplitude `a` that puts its output `f` near +-32768 (32767 just fits 16
// bits, 32768 does not), with a little noise so that the outputs around the
// edge are all met: kernels that narrow the column pass to 16 bits must see
// where it no longer fits.
void EdgeColumn(Random& rng, int n, Block* b) {
    const int c = n / 9 % 8;
    const int f = n / 72 % 8;
    const double pi = 3.14159265358979323846;
    const double a = 1420 + n % 40;
    const int sign = n & 1 ? 1 : -1;
    for (int k = 0; k < 8; ++k) {
        const double basis = k == 0 ? 1 / std::sqrt(2.0) : std::cos((2 * f + 1) * k * pi / 16);
        const int v = static_cast<int>(std::lround(sign * a * basis)) + rng.Range(-2, 2);
        (*b)[8 * k + c] = v < -2048 ? -2048 : (v > 2047 ? 2047 : v);
    }
}

// The positions an entry may see: those of an IdctShape (0 to 3), or of the
// 10-coefficient transform.
constexpr int kTenRegion = kIdctShapes;

bool InRegion(int i, int region) {
    if (region == kTenRegion)
        return InTenPositions(i);
    return !((region & kIdctLowRows) && i / 8 >= 4) && !((region & kIdctLowColumns) && i % 8 >= 4);
}

// Whether position i lies in row 0 (which 0), column 0 (which 1) or either
// (which 2).
bool FirstRowOrColumn(int i, int which) {
    const bool row = i / 8 == 0;
    const bool column = i % 8 == 0;
    return which == 0 ? row : (which == 1 ? column : row || column);
}

// Block number `n` of a fixed sequence of kinds, within `region`.
Block MakeBlock(Random& rng, int n, int region) {
    Block b{};
    const int kind = n % 9;
    if (kind == 8 && region != kTenRegion) {
        EdgeColumn(rng, n, &b);
        for (int i = 0; i < 64; ++i)
            b[i] = InRegion(i, region) ? b[i] : 0;
        return b;
    }
    for (int i = 0; i < 64; ++i) {
        if (!InRegion(i, region))
            continue;
        int v = 0;
        switch (kind) {
        case 0:  // dense, whole range
            v = rng.Range(-2048, 2047);
            break;
        case 1:  // sparse, small
            v = rng.Next() % 5 == 0 ? rng.Range(-64, 64) : 0;
            break;
        case 2:  // extremes with random signs
            v = rng.Next() & 1 ? 2047 : -2048;
            break;
        case 3:  // extremes in a sign pattern matching one output's basis
            v = ((i % 8 + i / 8 + n) & 1) ? 2047 : -2048;
            break;
        case 4:  // only the first row, only the first column, or both (by n), some
                 // values extreme: zero shortcuts, and the single-row and
                 // single-column paths
            if (FirstRowOrColumn(i, n / 9 % 3) && rng.Next() % 2)
                v = rng.Next() % 4 ? rng.Range(-2048, 2047) : (rng.Next() & 1 ? 2047 : -2048);
            break;
        case 5:  // mostly zero, a few extremes
            v = rng.Next() % 9 == 0 ? (rng.Next() & 1 ? 2047 : -2048) : 0;
            break;
        case 6:  // only rows 0-3, or only columns 0-3, or both (by n)
            if ((n / 8 % 3 != 1 && i / 8 >= 4) || (n / 8 % 3 != 0 && i % 8 >= 4))
                v = 0;
            else
                v = rng.Next() & 1 ? rng.Range(-2048, 2047) : (rng.Next() & 1 ? 2047 : -2048);
            break;
        default:  // one coefficient anywhere
            v = i == static_cast<int>(n / 8 % 64) ? (rng.Next() & 1 ? 2047 : -2048) : 0;
            break;
        }
        b[i] = v;
    }
    return b;
}

constexpr int kBlocks = 3000;

// Runs the entry `pick` takes from both tables on copies of each block of
// `region`, outputs of int16 at `stride` elements, and compares the whole
// guarded buffer.
template <typename Pick>
void CheckResidualEntry(Pick pick, int region, bool dc_only, const std::string& name) {
    const IdctDsp_t ref = checkasm::Filled(IdctDspInitC);
    checkasm::ForEachSimdLevel(IdctDspInit, [&](const IdctDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(11);
        for (int n = 0; n < kBlocks; ++n) {
            Block b = MakeBlock(rng, n, region);
            if (dc_only) {
                const int dc = b[0];
                b.fill(0);
                b[0] = n < 4096 ? -2048 + n : dc;
            }
            const int stride = n % 2 ? 16 : 8;
            Residuals want(8, 8, stride);
            Residuals got(8, 8, stride);
            alignas(16) Block a = b;
            alignas(16) Block c = b;
            pick(ref)(a.data(), want.origin(), stride);
            pick(dsp)(c.data(), got.origin(), stride);
            ASSERT_TRUE(checkasm::SameWrites(want, got))
                << level.name << " " << name << " block " << n;
            // The block decoder relies on the coefficients being left alone.
            ASSERT_EQ(a, b) << "C " << name << " block " << n;
            ASSERT_EQ(c, b) << level.name << " " << name << " block " << n;
        }
    });
}

const char* const kShapeNames[kIdctShapes] = {"any", "low rows", "low columns", "low quarter"};

TEST(CheckasmIdct, FullByShape) {
    for (int shape = 0; shape < kIdctShapes; ++shape)
        CheckResidualEntry([shape](const IdctDsp_t& d) { return d.full[shape]; }, shape, false,
                           std::string("full ") + kShapeNames[shape]);
}
TEST(CheckasmIdct, TenCoefficients) {
    CheckResidualEntry([](const IdctDsp_t& d) { return d.ten; }, kTenRegion, false, "ten");
}
TEST(CheckasmIdct, DcOnly) {
    CheckResidualEntry([](const IdctDsp_t& d) { return d.dc; }, kIdctAny, true, "dc");
}

void CheckIntraShape(int shape) {
    const IdctDsp_t ref = checkasm::Filled(IdctDspInitC);
    checkasm::ForEachSimdLevel(IdctDspInit, [&](const IdctDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(12);
        for (int n = 0; n < kBlocks; ++n) {
            alignas(16) Block a = MakeBlock(rng, n, shape);
            // Intra DC is 8 times a level; other values of it are in the
            // domain too.
            if (n % 3 == 0)
                a[0] = 8 * rng.Range(1, 254);
            alignas(16) Block c = a;
            const Block coefficients = a;
            const int stride = 8 + (n % 5) * 7;
            Samples want(8, 8, stride);
            Samples got(8, 8, stride);
            ref.intra[shape](a.data(), want.origin(), stride);
            dsp.intra[shape](c.data(), got.origin(), stride);
            ASSERT_TRUE(checkasm::SameWrites(want, got))
                << level.name << " intra " << kShapeNames[shape] << " block " << n;
            ASSERT_EQ(a, coefficients) << "C intra " << kShapeNames[shape] << " block " << n;
            ASSERT_EQ(c, coefficients)
                << level.name << " intra " << kShapeNames[shape] << " block " << n;
            // The clearing entry: the same samples, and the block left zero
            // for the next one.
            if (dsp.intra_clear[shape] == nullptr)
                continue;
            Samples cleared(8, 8, stride);
            dsp.intra_clear[shape](c.data(), cleared.origin(), stride);
            ASSERT_TRUE(checkasm::SameWrites(want, cleared))
                << level.name << " intra_clear " << kShapeNames[shape] << " block " << n;
            ASSERT_EQ(c, Block{}) << level.name << " intra_clear " << kShapeNames[shape]
                                  << " block " << n;
        }
    });
}

// The C entries of a shape give what the C entries for any block give on
// blocks of that shape, so the decoder may pick an entry by the shape alone.
TEST(CheckasmIdct, ShapesAgreeWithAnyInC) {
    const IdctDsp_t c = checkasm::Filled(IdctDspInitC);
    for (int shape = 1; shape < kIdctShapes; ++shape) {
        Random rng(13);
        for (int n = 0; n < kBlocks; ++n) {
            const Block b = MakeBlock(rng, n, shape);
            alignas(16) Block x = b;
            alignas(16) Block y = b;
            Residuals want(8, 8, 8), got(8, 8, 8);
            c.full[kIdctAny](x.data(), want.origin(), 8);
            c.full[shape](y.data(), got.origin(), 8);
            ASSERT_TRUE(checkasm::SameWrites(want, got)) << kShapeNames[shape] << " block " << n;
            Samples want_samples(8, 8, 8), got_samples(8, 8, 8);
            c.intra[kIdctAny](x.data(), want_samples.origin(), 8);
            c.intra[shape](y.data(), got_samples.origin(), 8);
            ASSERT_TRUE(checkasm::SameWrites(want_samples, got_samples))
                << "intra " << kShapeNames[shape] << " block " << n;
        }
    }
}

TEST(CheckasmIdct, IntraByShape) {
    for (int shape = 0; shape < kIdctShapes; ++shape)
        CheckIntraShape(shape);
}

}  // namespace
