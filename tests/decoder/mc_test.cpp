// Motion compensation: the thirteen kernels against the interpolation
// formulas, rounding and saturation, chroma vectors, whole macroblocks on a
// bordered picture surrounded by canaries, and the copy of skipped
// macroblocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "decoder/DecMotion.h"
#include "decoder/H263Decoder.h"
#include "tests/support/PredictionModel.h"

namespace {

// ---------------------------------------------------------------------------
// The formulas: the average of the 1, 2 or 4 samples a phase covers, rounded
// half up (tests/support/PredictionModel.h), and the 16-bit saturation of
// prediction plus residual.

unsigned char ExpectedSample(int prediction, int residual) {
    // The sum is cut to its low 16 bits and read back as signed, so a large positive sum turns
    // negative: 10 + 32767 = 32777 becomes -32759, which the range checks below send to 0.
    int sum = prediction + residual;
    int low = sum & 0xffff;
    int as_signed = low >= 0x8000 ? low - 0x10000 : low;
    // In range, the value passes unchanged: 128 - 28 gives 100.
    if (as_signed >= 0 && as_signed <= 255)
        return static_cast<unsigned char>(as_signed);
    // Only 256 to 4095 saturates upwards. From 4096 on the result is 0, as it is for negatives: 0
    // + 4095 gives 255, but 0 + 4096 gives 0.
    return as_signed >= 256 && as_signed <= 4095 ? 255 : 0;
}

// Prediction of column j of the row at `s` for half-sample flags hx, hy.
int ExpectedPrediction(const unsigned char* s, int stride, int hx, int hy, int j) {
    // The model asks for samples by their offset (dx, dy) from the predicted one. The lambda turns
    // that into an address, so with hy set it reads the row below `s`, and with hx set one column
    // past j.
    return model::HalfSamplePrediction(hx, hy,
                                       [&](int dx, int dy) { return s[dy * stride + j + dx]; });
}

// Half-sample flags, each 0 or 1. Together they choose between one sample, a horizontal or
// vertical pair, and a 2x2 square.
struct Phase {
    int hx;
    int hy;
};
constexpr Phase kCopy{0, 0}, kHorizontal{1, 0}, kVertical{0, 1}, kDiagonal{1, 1};

// A kernel under test, with the phase it predicts.
template <typename Fn>
struct NamedKernel {
    // Used only in failure messages, to tell apart kernels that share a phase.
    const char* name;
    Fn run;
    Phase phase;
};

using ZbKernel = NamedKernel<McKernelZb>;
// Kernels that write the prediction alone, without a residual. Those sharing a phase must give the
// same samples, and the tests run each of them at every source phase, whatever alignment its name
// mentions.
const ZbKernel kZbKernels[] = {
    {"PlainCopyAlignedZb", AddIn8x8PlainCopyAlignedZb, kCopy},
    {"PlainCopyUnAlignedZb", AddIn8x8PlainCopyUnAlignedZb, kCopy},
    {"HorizInterpolateAlignedZb", AddIn8x8HorizInterpolateAlignedZb, kHorizontal},
    {"HorizInterpolateUnalignedZb", AddIn8x8HorizInterpolateUnalignedZb, kHorizontal},
    {"VertInterpolateAlignedZb", AddIn8x8VertInterpolateAlignedZb, kVertical},
    {"VertInterpolateUnAlignedZb", AddIn8x8VertInterpolateUnAlignedZb, kVertical},
    {"DiagonalInterpolateZb", AddIn8x8DiagonalInterpolateZb, kDiagonal},
};

using ResidualKernel = NamedKernel<McKernel>;
// Kernels that add a residual, which also take the distance between residual rows, counted in
// shorts.
const ResidualKernel kResidualKernels[] = {
    {"PlainCopyAligned", AddIn8x8PlainCopyAligned, kCopy},
    {"PlainCopyUnAligned", AddIn8x8PlainCopyUnAligned, kCopy},
    {"HorizInterpolate", AddIn8x8HorizInterpolate, kHorizontal},
    {"VertInterpolateAligned", AddIn8x8VertInterpolateAligned, kVertical},
    {"VertInterpolateUnaligned", AddIn8x8VertInterpolateUnaligned, kVertical},
    {"DiagonalInterpolate", AddIn8x8DiagonalInterpolate, kDiagonal},
};

// ---------------------------------------------------------------------------
// Kernel fixture: a source area and a destination area with canaries around
// the 8x8 block, both with a 32-sample stride.

constexpr int kStride = 32;
// The source block starts on row 1 and a vertical phase needs a ninth row, so rows 1 to 9 are
// read. The destination block covers rows 2 to 9, which leaves two canary rows above it and two
// below.
constexpr int kRows = 12;
constexpr unsigned char kCanary = 0xc5;
// Row 2, column 8: each block row has 8 canaries to its left and 16 to its right, so a write that
// runs over on either side is seen.
constexpr int kDstOffset = 2 * kStride + 8;

// The 16-byte alignment of both areas is what lets an offset stand for an alignment; without it
// the source phases would mean nothing fixed.
struct KernelBuffers {
    alignas(16) unsigned char src[kStride * kRows];
    alignas(16) unsigned char dst[kStride * kRows];
    // Large enough for the wider residual stride: with 16 shorts per row the last one used is 7 *
    // 16 + 7 = 119. With stride 8 only the first 64 are used.
    short residual[16 * 8];

    // Must run before a kernel whose output is compared with ExpectedDst, because it also puts the
    // canaries back over the previous result.
    void Fill(std::mt19937& rng, int residual_lo, int residual_hi) {
        std::uniform_int_distribution<int> sample(0, 255);
        std::uniform_int_distribution<int> value(residual_lo, residual_hi);
        for (unsigned char& s : src)
            s = static_cast<unsigned char>(sample(rng));
        for (short& r : residual)
            r = static_cast<short>(value(rng));
        std::memset(dst, kCanary, sizeof dst);
    }
};

// Expected destination area: canaries except the block.
std::array<unsigned char, kStride * kRows> ExpectedDst(const KernelBuffers& b, int src_offset,
                                                       Phase phase, const short* residual,
                                                       int residual_stride) {
    std::array<unsigned char, kStride * kRows> out;
    out.fill(kCanary);
    for (int r = 0; r < 8; ++r) {
        for (int j = 0; j < 8; ++j) {
            // The prediction is always taken from the source buffer with the model, never from
            // kernel output, so the two sides stay independent.
            int p = ExpectedPrediction(b.src + src_offset + r * kStride, kStride, phase.hx,
                                       phase.hy, j);
            // A null residual means prediction alone. Otherwise the residual row advances by its
            // own stride, separate from that of the samples.
            out[kDstOffset + r * kStride + j] =
                residual ? ExpectedSample(p, residual[r * residual_stride + j])
                         : static_cast<unsigned char>(p);
        }
    }
    return out;
}

// Compares the whole area, so a stray write around the block fails just as a wrong sample does.
bool DstEquals(const KernelBuffers& b, const std::array<unsigned char, kStride * kRows>& e) {
    return std::memcmp(b.dst, e.data(), e.size()) == 0;
}

// Every source phase 0..7 (so every alignment twice) from a 16-byte
// boundary, one row down.
constexpr int kSourcePhases = 8;
// One row is 32 bytes, a multiple of the buffer's 16-byte alignment, so the phase is the address
// modulo 16. At phase 7 the furthest read is 32 + 7 + 8 * 32 + 8 = 303, inside the 384 bytes of
// the source.
int SourceOffset(int phase) { return kStride + phase; }

TEST(McKernels, PredictionWithoutResidualMatchesTheFormula) {
    std::mt19937 rng(21);
    KernelBuffers b;
    for (const ZbKernel& k : kZbKernels) {
        for (int phase = 0; phase < kSourcePhases; ++phase) {
            for (int n = 0; n < 20; ++n) {
                // The residual range is empty but for zero, since these kernels take no residual;
                // the call is needed for fresh samples and fresh canaries.
                b.Fill(rng, 0, 0);
                int offset = SourceOffset(phase);
                k.run(b.src + offset, b.dst + kDstOffset, kStride);
                ASSERT_TRUE(DstEquals(b, ExpectedDst(b, offset, k.phase, nullptr, 0)))
                    << k.name << " phase " << phase;
            }
        }
    }
}

TEST(McKernels, PredictionWithResidualMatchesTheFormula) {
    struct ResidualRange {
        int lo;
        int hi;
    };
    // Typical residuals, residuals around the saturation thresholds, and any
    // 16-bit value.
    const ResidualRange ranges[] = {{-300, 300}, {-5000, 5000}, {-32768, 32767}};
    std::mt19937 rng(22);
    KernelBuffers b;
    for (const ResidualKernel& k : kResidualKernels) {
        for (const ResidualRange& range : ranges) {
            // Both strides occur in a macroblock: 16 for luma blocks, which lie side by side in
            // the residual, and 8 for chroma blocks, which are stored one after the other.
            for (int residual_stride : {8, 16}) {
                for (int phase = 0; phase < kSourcePhases; ++phase) {
                    for (int n = 0; n < 10; ++n) {
                        b.Fill(rng, range.lo, range.hi);
                        int offset = SourceOffset(phase);
                        k.run(b.src + offset, b.residual, b.dst + kDstOffset, kStride,
                              residual_stride);
                        ASSERT_TRUE(DstEquals(
                            b, ExpectedDst(b, offset, k.phase, b.residual, residual_stride)))
                            << k.name << " phase " << phase << " residual stride "
                            << residual_stride;
                    }
                }
            }
        }
    }
}

TEST(McKernels, AlignedAndUnalignedVariantsGiveIdenticalSamples) {
    struct ZbPair {
        McKernelZb aligned;
        McKernelZb unaligned;
    };
    const ZbPair zb_pairs[] = {
        {AddIn8x8PlainCopyAlignedZb, AddIn8x8PlainCopyUnAlignedZb},
        {AddIn8x8HorizInterpolateAlignedZb, AddIn8x8HorizInterpolateUnalignedZb},
        {AddIn8x8VertInterpolateAlignedZb, AddIn8x8VertInterpolateUnAlignedZb},
    };
    struct Pair {
        McKernel aligned;
        McKernel unaligned;
    };
    const Pair pairs[] = {
        {AddIn8x8PlainCopyAligned, AddIn8x8PlainCopyUnAligned},
        {AddIn8x8VertInterpolateAligned, AddIn8x8VertInterpolateUnaligned},
    };
    std::mt19937 rng(23);
    // Two buffers of the same type have the same alignment, so one offset gives both kernels of a
    // pair the same source phase.
    KernelBuffers a, u;
    for (int phase = 0; phase < kSourcePhases; ++phase) {
        int offset = SourceOffset(phase);
        for (int n = 0; n < 20; ++n) {
            a.Fill(rng, -600, 600);
            // Copies samples, residual and canaries, so that any later difference between the
            // destinations comes from the kernels.
            std::memcpy(&u, &a, sizeof a);
            // The destinations are not reset between pairs. They were equal after the previous
            // assertion, so whatever a kernel leaves alone is still equal in both.
            for (const ZbPair& p : zb_pairs) {
                p.aligned(a.src + offset, a.dst + kDstOffset, kStride);
                p.unaligned(u.src + offset, u.dst + kDstOffset, kStride);
                ASSERT_EQ(std::memcmp(a.dst, u.dst, sizeof a.dst), 0) << "phase " << phase;
            }
            for (const Pair& p : pairs) {
                p.aligned(a.src + offset, a.residual, a.dst + kDstOffset, kStride, 16);
                p.unaligned(u.src + offset, u.residual, u.dst + kDstOffset, kStride, 16);
                ASSERT_EQ(std::memcmp(a.dst, u.dst, sizeof a.dst), 0) << "phase " << phase;
            }
        }
    }
}

// Figures of single samples: s0, s1 on the source row, t0, t1 below them.
TEST(McKernels, RoundingExamples) {
    struct Case {
        Phase phase;
        int s0, s1, t0, t1;
        int expected;
    };
    // Two samples round as (10 + 11 + 1) / 2 = 11, four as (sum + 2) / 4: a sum of 1 gives 0, a
    // sum of 2 gives 1. The 255 cases show that the sum is not cut to 8 bits before it is divided.
    const Case cases[] = {
        {kHorizontal, 10, 11, 0, 0, 11}, {kHorizontal, 10, 10, 0, 0, 10},
        {kVertical, 10, 0, 11, 0, 11},   {kVertical, 255, 0, 254, 0, 255},
        {kDiagonal, 0, 0, 0, 1, 0},      {kDiagonal, 0, 1, 1, 1, 1},
        {kDiagonal, 0, 0, 1, 1, 1},      {kDiagonal, 255, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        for (const ZbKernel& k : kZbKernels) {
            // A case applies to every kernel of its phase and to no other.
            if (k.phase.hx != c.phase.hx || k.phase.hy != c.phase.hy)
                continue;
            // Zeroing the buffer first leaves the four samples set below as the only nonzero ones.
            // The other samples of the block get other values, so only the first one is checked.
            KernelBuffers b{};
            std::memset(b.dst, kCanary, sizeof b.dst);
            int offset = SourceOffset(0);
            b.src[offset] = static_cast<unsigned char>(c.s0);
            b.src[offset + 1] = static_cast<unsigned char>(c.s1);
            b.src[offset + kStride] = static_cast<unsigned char>(c.t0);
            b.src[offset + kStride + 1] = static_cast<unsigned char>(c.t1);
            k.run(b.src + offset, b.dst + kDstOffset, kStride);
            EXPECT_EQ(b.dst[kDstOffset], c.expected) << k.name << " " << c.s0 << " " << c.s1;
        }
    }
}

TEST(McKernels, SaturationExamples) {
    struct Case {
        int prediction;
        int residual;
        int expected;
    };
    // The cases sit on both sides of each limit: 255 + 1 and 0 + 4095 give 255, while 0 + 4096 and
    // 255 + 8191 = 8446 give 0. Sums below zero give 0 too, whether negative from the start, as
    // 100 - 8192, or through the wrap, as 10 + 32767.
    const Case cases[] = {
        {250, 10, 255}, {5, -10, 0},     {0, 5000, 0},   {255, 0, 255},  {200, -200, 0},
        {0, -1, 0},     {255, 1, 255},   {0, 4095, 255}, {0, 4096, 0},   {100, -8192, 0},
        {255, 8191, 0}, {10, 32767, 0},  {0, -32768, 0}, {128, -28, 100},
    };
    for (const Case& c : cases) {
        for (const ResidualKernel& k : kResidualKernels) {
            KernelBuffers b;
            // With a flat source the average of one, two or four samples is the sample itself. One
            // expected value therefore serves every phase, and rounding plays no part.
            std::memset(b.src, c.prediction, sizeof b.src);
            std::fill(std::begin(b.residual), std::end(b.residual),
                      static_cast<short>(c.residual));
            std::memset(b.dst, kCanary, sizeof b.dst);
            // Phase 1 gives a source address that is not even a multiple of 2.
            k.run(b.src + SourceOffset(1), b.residual, b.dst + kDstOffset, kStride, 8);
            for (int r = 0; r < 8; ++r) {
                for (int j = 0; j < 8; ++j)
                    ASSERT_EQ(b.dst[kDstOffset + r * kStride + j], c.expected)
                        << k.name << " " << c.prediction << " + " << c.residual;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Chroma vectors.

TEST(ChromaVectors, OneVectorExamples) {
    // A luma vector counts half samples, so v is v/4 of a chroma sample, and a result between
    // whole samples goes to the half: 5 is 1.25, becomes 1.5 and is written as 3, and 7 is 1.75
    // and becomes 3 as well. Negative values mirror this: -5 gives -3.
    const std::pair<int, int> cases[] = {{0, 0},  {1, 1},   {2, 1},   {3, 1},  {4, 2},
                                         {5, 3},  {6, 3},   {7, 3},   {8, 4},  {-1, -1},
                                         {-2, -1}, {-4, -2}, {-5, -3}, {31, 15}, {-32, -16}};
    for (auto [luma, chroma] : cases)
        EXPECT_EQ(ChromaVectorFromLuma(luma), chroma) << luma;
}

TEST(ChromaVectors, FourVectorExamples) {
    // The argument is the sum of four components, in which 16 makes one whole chroma sample, or 2
    // half samples. The rest decides the rounding: 2 adds nothing, 3 and 13 add 1, 14 adds 2. So
    // 19 = 16 + 3 gives 3 and 30 = 16 + 14 gives 4.
    const std::pair<int, int> cases[] = {{0, 0},  {2, 0},   {3, 1},     {13, 1},  {14, 2},
                                         {16, 2}, {17, 2},  {19, 3},    {30, 4},  {-3, -1},
                                         {-2, 0}, {-14, -2}, {-128, -16}, {124, 15}};
    for (auto [sum, chroma] : cases)
        EXPECT_EQ(ChromaVectorFromSum(sum), chroma) << sum;
}

// The rules in their own terms (tests/support/PredictionModel.h).
TEST(ChromaVectors, WholeRangesFollowTheRoundingRules) {
    // A component runs from -32 to 31, so the sum of four runs from 4 * -32 = -128 to 4 * 31 =
    // 124.
    for (int v = -32; v <= 31; ++v)
        ASSERT_EQ(ChromaVectorFromLuma(v), model::ChromaOfLuma(v)) << v;
    for (int s = -128; s <= 124; ++s)
        ASSERT_EQ(ChromaVectorFromSum(s), model::ChromaOfSum(s)) << s;
}

// ---------------------------------------------------------------------------
// Bordered pictures: each plane (layout of the decoder's pictures, 16-sample
// border, origin on a 32-byte boundary) sits inside a zone of canary bytes.

constexpr int kBorder = 16;
// Bytes on each side of a plane, more than two full rows of a 64-sample-wide picture with its
// border.
constexpr int kCanaryZone = 256;

// Owns the samples of one plane and addresses them by picture coordinates, where negative values
// and values past the size reach the border. A new plane holds canaries everywhere, border
// included, so an output plane shows writes into its border as well as beyond it.
class Plane {
public:
    Plane(int width, int height)
        : width_(width), height_(height), stride_(width + 2 * kBorder),
          storage_(static_cast<size_t>(stride_ * (height + 2 * kBorder) + 2 * kCanaryZone + 32)) {
        // The start of the samples is moved up to the next multiple of 32: a remainder of 16 adds
        // 16, a remainder of 0 adds nothing because of the second modulo. The 32 spare bytes in
        // the storage make room for this shift.
        uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data()) + kCanaryZone;
        start_ = kCanaryZone + static_cast<int>((32 - base % 32) % 32);
        std::fill(storage_.begin(), storage_.end(), kCanary);
    }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    // Address of the visible sample (0, 0), past the border rows above and the border columns to
    // the left.
    unsigned char* origin() { return storage_.data() + start_ + kBorder * stride_ + kBorder; }
    // True for the picture and its border together; the upper limits are exclusive.
    bool InBorder(int x, int y) const {
        return x >= -kBorder && x < width_ + kBorder && y >= -kBorder && y < height_ + kBorder;
    }
    // Does no range check: the caller keeps x and y within picture and border.
    unsigned char& At(int x, int y) { return origin()[y * stride_ + x]; }
    // The plane with the canary zones before and after it.
    std::vector<unsigned char> bytes() const {
        size_t size = static_cast<size_t>(stride_ * (height_ + 2 * kBorder));
        // The window starts at the first canary zone, not at the start of the storage. The
        // alignment shift depends on the address of each buffer, so the windows of two equal
        // planes match even where their shifts differ.
        auto first = storage_.begin() + (start_ - kCanaryZone);
        return std::vector<unsigned char>(first, first + static_cast<long>(size) + 2 * kCanaryZone);
    }

    // Every sample of plane and border random (never the canary value).
    void FillRandom(std::mt19937& rng) {
        std::uniform_int_distribution<int> sample(0, 255);
        for (int y = -kBorder; y < height_ + kBorder; ++y) {
            for (int x = -kBorder; x < width_ + kBorder; ++x) {
                int s = sample(rng);
                // The canary value 197 becomes 198, so no valid sample can be mistaken for a byte
                // from the canary zones.
                At(x, y) = static_cast<unsigned char>(s == kCanary ? s + 1 : s);
            }
        }
    }
    // Random visible samples, border by edge replication.
    void FillReplicated(std::mt19937& rng) {
        FillRandom(rng);
        for (int y = -kBorder; y < height_ + kBorder; ++y) {
            for (int x = -kBorder; x < width_ + kBorder; ++x) {
                // Visible coordinates clamp to themselves, so the samples being copied are never
                // changed during the loop and its order does not matter. In a plane 64 wide, x =
                // -16 reads column 0 and x = 79 reads column 63.
                int cx = std::clamp(x, 0, width_ - 1), cy = std::clamp(y, 0, height_ - 1);
                At(x, y) = At(cx, cy);
            }
        }
    }
    void FillWith(unsigned char v) {
        for (int y = -kBorder; y < height_ + kBorder; ++y) {
            for (int x = -kBorder; x < width_ + kBorder; ++x)
                At(x, y) = v;
        }
    }

private:
    // These must stay declared before the storage, whose initializer uses the stride; members are
    // initialized in order of declaration.
    int width_, height_, stride_;
    std::vector<unsigned char> storage_;
    // An offset into the storage rather than a pointer, computed from the address of this buffer.
    int start_;
};

// One full-size plane and two of half the width and height. Each has the full 16-sample border, so
// in chroma the border reaches twice as far relative to the picture.
struct Picture {
    Picture(int width, int height)
        : planes{Plane(width, height), Plane(width / 2, height / 2),
                 Plane(width / 2, height / 2)} {}
    std::array<Plane, 3> planes;
    // The pointers lead into the planes' own storage and are valid only as long as the picture
    // lives.
    std::array<unsigned char*, 3> Origins() {
        return {planes[0].origin(), planes[1].origin(), planes[2].origin()};
    }
    // Equality covers samples, borders and canary zones, so two pictures differ if one got a write
    // outside the macroblock.
    bool operator==(const Picture& o) const {
        for (int p = 0; p < 3; ++p) {
            if (planes[p].bytes() != o.planes[p].bytes())
                return false;
        }
        return true;
    }
};

// The expected reconstruction of one 8x8 block of plane p at (x, y), read
// sample by sample from the reference; notes any read outside the border.
struct BlockModel {
    // Both planes are referenced, not copied, and must be different planes: a block written into
    // its own reference would change later predictions.
    Plane& ref;
    Plane& out;
    // Only ever set, never cleared, so one flag can gather the result of all blocks of a
    // macroblock. The caller starts it at false.
    bool* outside_border;

    int Sample(int x, int y) {
        if (!ref.InBorder(x, y)) {
            *outside_border = true;
            // The value is a placeholder that avoids the read; the flag makes the check fail
            // anyway.
            return 0;
        }
        return ref.At(x, y);
    }
    void Predict(int x, int y, int mv_x, int mv_y, const short* residual, int residual_stride) {
        // Taking the half-sample flag off first makes the division exact, so negative vectors
        // round down rather than towards zero: -3 has flag 1 and whole part (-3 - 1) / 2 = -2,
        // that is -2 plus a half.
        int hx = mv_x & 1, hy = mv_y & 1;
        int sx = (mv_x - hx) / 2, sy = (mv_y - hy) / 2;
        for (int r = 0; r < 8; ++r) {
            for (int j = 0; j < 8; ++j) {
                int p = model::HalfSamplePrediction(hx, hy, [&](int dx, int dy) {
                    return Sample(x + j + sx + dx, y + r + sy + dy);
                });
                out.At(x + j, y + r) =
                    residual ? ExpectedSample(p, residual[r * residual_stride + j])
                             : static_cast<unsigned char>(p);
            }
        }
    }
};

// Position in luma samples, type, vectors and the mask of blocks that have a residual. Chroma
// positions are half of x and y.
struct Macroblock {
    int x;
    int y;
    short type;
    macroblockvec_t vectors;
    unsigned coded;
};

// Expected picture after the macroblock `mb` has been reconstructed.
void ExpectedMacroblock(Picture& ref, Picture& out, const Macroblock& mb, const short* residual,
                        bool* outside_border) {
    // Per luma block: x, y and the start of its residual. The luma residual is one area 16 shorts
    // wide, so the right-hand block starts at 8 and the lower ones at 8 * 16 = 128 and 136.
    const int luma_offsets[4][3] = {{0, 0, 0}, {8, 0, 8}, {0, 8, 128}, {8, 8, 136}};
    // The first luma block has the highest of the four bits. The mask 0x2a, for example, codes
    // luma blocks 0 and 2 and the first chroma plane.
    const unsigned luma_bits[4] = {8, 4, 2, 1};
    BlockModel luma{ref.planes[0], out.planes[0], outside_border};
    for (int b = 0; b < 4; ++b) {
        // Only type 2 has a vector per block; with the others all four blocks use the first one.
        const auto& v = mb.vectors.vec[mb.type == 2 ? b : 0];
        bool coded = (mb.coded & luma_bits[b]) != 0;
        luma.Predict(mb.x + luma_offsets[b][0], mb.y + luma_offsets[b][1], v.x, v.y,
                     coded ? residual + luma_offsets[b][2] : nullptr, 16);
    }
    int cx = model::ChromaOfLuma(mb.vectors.vec[0].x);
    int cy = model::ChromaOfLuma(mb.vectors.vec[0].y);
    // With four vectors the chroma vector comes from their sum, so the rounding happens once, not
    // per vector.
    if (mb.type == 2) {
        int sx = 0, sy = 0;
        for (const auto& v : mb.vectors.vec) {
            sx += v.x;
            sy += v.y;
        }
        cx = model::ChromaOfSum(sx);
        cy = model::ChromaOfSum(sy);
    }
    const unsigned chroma_bits[2] = {0x20, 0x10};
    for (int p = 1; p <= 2; ++p) {
        BlockModel chroma{ref.planes[p], out.planes[p], outside_border};
        bool coded = (mb.coded & chroma_bits[p - 1]) != 0;
        // Chroma follows the 256 luma shorts in blocks of 64: plane 1 starts at 192 + 64 = 256,
        // plane 2 at 320. Both planes use the same vector.
        chroma.Predict(mb.x / 2, mb.y / 2, cx, cy, coded ? residual + 192 + 64 * p : nullptr, 8);
    }
}

int RunMotionCompensation(Picture& ref, Picture& out, Macroblock mb, short* residual) {
    // The macroblock is entry 1 of three, between entries of type 0 with zero vectors. Code that
    // took the wrong entry would predict from the zero vector, or miss an invalid type.
    short types[3] = {0, mb.type, 0};
    macroblockvec_t vectors[3] = {};
    vectors[1] = mb.vectors;
    std::array<unsigned char*, 3> reference = ref.Origins();
    Plane& y = out.planes[0];
    Plane& u = out.planes[1];
    Plane& v = out.planes[2];
    // The reference is passed as plane origins, the output as the address of the macroblock in
    // each plane. One chroma stride serves both planes because they have the same size.
    return MotionCompensation(1, mb.x, mb.y, types, vectors, reference.data(), &y.At(mb.x, mb.y),
                              &u.At(mb.x / 2, mb.y / 2), &v.At(mb.x / 2, mb.y / 2), residual,
                              y.stride(), u.stride(), mb.coded);
}

// Sets all four entries alike, so the result also suits type 2. Tests that need differing vectors
// overwrite the entries afterwards.
macroblockvec_t OneVector(int x, int y) {
    macroblockvec_t v{};
    for (auto& e : v.vec)
        e = {x, y};
    return v;
}

constexpr int kPictureWidth = 64;
constexpr int kPictureHeight = 48;

// The output and expected pictures both begin as canaries and collect the same macroblocks one
// after another. Every comparison thus also covers what earlier calls left behind. Each test gets
// a new fixture and so the same random sequence.
class MotionCompensationTest : public ::testing::Test {
protected:
    MotionCompensationTest()
        : ref_(kPictureWidth, kPictureHeight), out_(kPictureWidth, kPictureHeight),
          expected_(kPictureWidth, kPictureHeight), rng_(31) {}

    void FillResidual(int lo, int hi) {
        std::uniform_int_distribution<int> value(lo, hi);
        for (short& r : residual_)
            r = static_cast<short>(value(rng_));
    }
    // Reconstructs `mb` into out_ and into expected_ and compares the whole
    // pictures, canaries included.
    void CheckMacroblock(const Macroblock& mb) {
        bool outside_border = false;
        ExpectedMacroblock(ref_, expected_, mb, residual_.data(), &outside_border);
        ASSERT_FALSE(outside_border) << "the formula reads outside the border";
        ASSERT_EQ(RunMotionCompensation(ref_, out_, mb, residual_.data()), 0);
        ASSERT_TRUE(out_ == expected_) << "mb (" << mb.x << ", " << mb.y << ") type " << mb.type
                                       << " coded " << mb.coded << " vector ("
                                       << mb.vectors.vec[0].x << ", " << mb.vectors.vec[0].y
                                       << ")";
    }

    Picture ref_, out_, expected_;
    // 256 luma shorts and 64 for each chroma plane. Tests that leave every block uncoded do not
    // fill it.
    std::array<short, 384> residual_{};
    std::mt19937 rng_;
};

// The extreme components at every macroblock of a picture whose macroblocks
// nearly all touch an edge; the reference has random samples in its border
// and canaries around it, so a read anywhere else would show.
TEST_F(MotionCompensationTest, ExtremeVectorsReadOnlyInsideTheBorder) {
    for (Plane& p : ref_.planes)
        p.FillRandom(rng_);
    // The outermost values just reach the last border sample: -32 at x = 0 starts at column -16,
    // and 31 at x = 48 ends at 48 + 15 + 15 + 1 = 79, the last column of a 64-wide plane with its
    // border.
    const int components[] = {-32, -31, -1, 0, 1, 30, 31};
    constexpr int n = sizeof components / sizeof components[0];
    for (int my = 0; my < kPictureHeight; my += 16) {
        for (int mx = 0; mx < kPictureWidth; mx += 16) {
            // One counter runs through all pairs: the remainder gives x, the quotient y.
            for (int i = 0; i < n * n; ++i) {
                for (unsigned coded : {0u, 0x3fu, 0x2au}) {
                    FillResidual(-300, 300);
                    Macroblock mb{mx, my, 0, OneVector(components[i % n], components[i / n]),
                                  coded};
                    CheckMacroblock(mb);
                    mb.type = 2;
                    // Shifts the index by one in x and by two in y per block, so the four vectors
                    // differ: for i = 0 they are (-32, -32), (-31, -1), (-1, 1) and (0, 31).
                    for (int b = 0; b < 4; ++b)
                        mb.vectors.vec[b] = {components[(i + b) % n],
                                             components[(i / n + 2 * b) % n]};
                    CheckMacroblock(mb);
                }
            }
        }
    }
}

// With the border filled by edge replication, prediction past an edge sees
// the edge sample repeated, as if coordinates were clamped to the picture.
TEST_F(MotionCompensationTest, ReadsPastTheEdgeSeeTheReplicatedEdge) {
    for (Plane& p : ref_.planes)
        p.FillReplicated(rng_);
    const std::pair<int, int> vectors[] = {{31, 0}, {-32, 0}, {0, 31}, {0, -32}, {31, 31},
                                           {-32, -32}, {31, -32}, {-31, 29}};
    for (auto [vx, vy] : vectors) {
        int mx = kPictureWidth - 16, my = kPictureHeight - 16;
        // Puts the macroblock at the edge the vector points across: (31, -32) uses the top right
        // corner, x = 48 and y = 0. The mask is 0, so the output is the bare prediction.
        Macroblock mb{vx < 0 ? 0 : mx, vy < 0 ? 0 : my, 0, OneVector(vx, vy), 0};
        ASSERT_EQ(RunMotionCompensation(ref_, out_, mb, residual_.data()), 0);
        // Each output sample against the visible picture with clamped
        // coordinates (luma only; chroma follows the same path).
        Plane& y = ref_.planes[0];
        int hx = vx & 1, hy = vy & 1, sx = (vx - hx) / 2, sy = (vy - hy) / 2;
        for (int r = 0; r < 16; ++r) {
            for (int j = 0; j < 16; ++j) {
                // The expected value never touches the border. For vector 31 the last column needs
                // x = 48 + 15 + 15 = 78 and 79, and both clamp to 63.
                const int want = model::HalfSamplePrediction(hx, hy, [&](int dx, int dy) {
                    return y.At(std::clamp(mb.x + j + sx + dx, 0, kPictureWidth - 1),
                                std::clamp(mb.y + r + sy + dy, 0, kPictureHeight - 1));
                });
                ASSERT_EQ(out_.planes[0].At(mb.x + j, mb.y + r), want)
                    << "vector (" << vx << ", " << vy << ") sample " << j << ", " << r;
            }
        }
    }
}

// Every vector in a smaller window, every type and a few coded masks, at
// every macroblock.
TEST_F(MotionCompensationTest, MatchesThePredictionFormulaForEveryPhase) {
    for (Plane& p : ref_.planes)
        p.FillRandom(rng_);
    // The full component range, for the entries that a type 2 macroblock uses for blocks 1 to 3.
    std::uniform_int_distribution<int> component(-32, 31);
    std::uniform_int_distribution<int> mask(0, 63);
    for (int my = 0; my < kPictureHeight; my += 16) {
        for (int mx = 0; mx < kPictureWidth; mx += 16) {
            for (int vy = -5; vy <= 5; ++vy) {
                for (int vx = -5; vx <= 5; ++vx) {
                    FillResidual(-5000, 5000);
                    auto coded = static_cast<unsigned>(mask(rng_));
                    // The sum lies between 0 and 20, so the remainder is never negative and the
                    // types 0, 1 and 2 alternate along each row of vectors.
                    short type = static_cast<short>((vx + vy + 10) % 3);
                    // One-vector types must ignore vec[1..3].
                    Macroblock mb{mx, my, type, OneVector(vx, vy), coded};
                    for (int b = 1; b < 4; ++b)
                        mb.vectors.vec[b] = {component(rng_), component(rng_)};
                    CheckMacroblock(mb);
                }
            }
        }
    }
}

TEST_F(MotionCompensationTest, ZeroVectorUncodedEqualsTheCopyOfTheReference) {
    for (Plane& p : ref_.planes)
        p.FillRandom(rng_);
    for (short type : {0, 1, 2}) {
        for (int my = 0; my < kPictureHeight; my += 16) {
            for (int mx = 0; mx < kPictureWidth; mx += 16) {
                Macroblock mb{mx, my, type, OneVector(0, 0), 0};
                ASSERT_EQ(RunMotionCompensation(ref_, out_, mb, residual_.data()), 0);
                std::array<unsigned char*, 3> reference = ref_.Origins();
                Plane& y = expected_.planes[0];
                Plane& u = expected_.planes[1];
                Plane& v = expected_.planes[2];
                // Writes into the expected picture at the same place, so the copy function takes
                // the role that the model has in the other tests.
                CopyRefMacroBlock(reference.data(), mx, my, &y.At(mx, my), &u.At(mx / 2, my / 2),
                                  &v.At(mx / 2, my / 2), y.stride(), u.stride());
                ASSERT_TRUE(out_ == expected_) << "type " << type << " mb " << mx << ", " << my;
            }
        }
    }
    // And the copy is the co-located samples, nothing else.
    for (int p = 0; p < 3; ++p) {
        Plane& copy = expected_.planes[p];
        for (int y = 0; y < copy.height(); ++y) {
            for (int x = 0; x < copy.width(); ++x)
                ASSERT_EQ(copy.At(x, y), ref_.planes[p].At(x, y)) << p << ": " << x << ", " << y;
        }
        // The row above each plane, side borders included, must still hold the canaries the
        // picture started with.
        for (int x = -kBorder; x < copy.width() + kBorder; ++x)
            ASSERT_EQ(copy.At(x, -1), kCanary) << p << ": " << x;
    }
}

TEST_F(MotionCompensationTest, InvalidTypeReturns44AndWritesNothing) {
    for (Plane& p : ref_.planes)
        p.FillRandom(rng_);
    FillResidual(-100, 100);
    for (short type : {3, 4, -1, 5, 32767}) {
        Macroblock mb{16, 16, type, OneVector(3, -3), 0x3f};
        EXPECT_EQ(RunMotionCompensation(ref_, out_, mb, residual_.data()), kDecodeBadMbType)
            << type;
        // Nothing has been written to the expected picture, so equality means the output is still
        // canaries throughout.
        EXPECT_TRUE(out_ == expected_) << type;
    }
}

// mv_x -1 starts one sample to the left and averages that sample with the
// co-located one; likewise upwards and diagonally.
TEST(AddIn8x8RefBlock, MinusOneIsOneBackPlusHalf) {
    Plane ref(32, 32), out(32, 32);
    std::mt19937 rng(41);
    ref.FillRandom(rng);
    struct Case {
        int mv_x;
        int mv_y;
        std::vector<std::pair<int, int>> averaged;  // samples around (8, 8)
    };
    // The whole part rounds down: -3 is -2 plus a half, so from x = 8 it averages columns 6 and 7,
    // while -2 is a whole step and takes column 7 alone.
    const Case cases[] = {
        {-1, 0, {{7, 8}, {8, 8}}},
        {0, -1, {{8, 7}, {8, 8}}},
        {-1, -1, {{7, 7}, {8, 7}, {7, 8}, {8, 8}}},
        {1, 0, {{8, 8}, {9, 8}}},
        {-2, 0, {{7, 8}}},
        {-3, 0, {{6, 8}, {7, 8}}},
    };
    for (const Case& c : cases) {
        // The block position (8, 8) leaves room on all sides for these vectors within the visible
        // plane. Both planes have the same size, so one stride fits source and destination.
        AddInZero8x8RefBlock(ref.origin(), 8, 8, c.mv_x, c.mv_y, &out.At(8, 8), ref.stride());
        // The number of listed samples, 1, 2 or 4, sets the divisor of the mean.
        int samples[4], n = 0;
        for (auto [x, y] : c.averaged)
            samples[n++] = ref.At(x, y);
        EXPECT_EQ(out.At(8, 8), model::MeanOf(samples, n)) << c.mv_x << ", " << c.mv_y;
    }
}

}  // namespace
