// The packed colour tables: chosen entries, pixel values, and the packed sum
// with its guard-bit clamp against a per-channel computation for every input.
#include <gtest/gtest.h>

#include <cstdint>

#include "color/ColorConverter.h"
#include "framework/TaggedBlock.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Opens a fresh converter on a counting allocator for each test, so a leaked block or a bad delete
// is reported by the test that caused it.
class ColorTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        cc_ = OpenColorConverter(alloc_.get());
        ASSERT_NE(cc_, nullptr);
    }
    // Runs even when the assertion in SetUp fails; cc_ is then null, which the close ignores. The
    // block counts mean something only after the close.
    void TearDown() override {
        CloseColorConverter(cc_);
        EXPECT_EQ(alloc_.live_blocks(), 0u);
        EXPECT_EQ(alloc_.bad_deletes(), 0u);
    }
    CountingAllocator alloc_;
    ColorConverter_t* cc_ = nullptr;
};

struct Rgb {
    int r, g, b;
};

Rgb Channels(uint32_t s) {
    return {static_cast<int>(PackedR(s)), static_cast<int>(PackedG(s)),
            static_cast<int>(PackedB(s))};
}

// Applied to finished channel sums; the table inputs use Clamp with the narrower video ranges.
int Clamp255(int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); }
int Clamp(int x, int lo, int hi) { return x < lo ? lo : (x > hi ? hi : x); }
// Floor division by 256, independent of how the compiler shifts negatives.
int Floor256(int x) { return x >= 0 ? x / 256 : -((-x + 255) / 256); }

// The conversion computed channel by channel, without packing.
struct Reference {
    // Luma term, shared by the three channels. Clamping to 16..235 makes 0 and 16 both give 0, and
    // 235 and 255 both give 254.
    int t[256];
    int r_v[256], g_u[256], g_v[256], b_u[256];
    Reference() {
        for (int i = 0; i < 256; ++i) {
            t[i] = Floor256(298 * Clamp(i, 16, 235) - 4767);
            // Limits chroma to 16..240 around 128, so indices 0 and 16 share an entry, as do 240
            // and 255.
            int c = Clamp(i - 128, -112, 112);
            r_v[i] = Floor256(409 * c + 128);
            // Each green term is rounded and floored by itself. At neutral chroma both are 0,
            // while flooring their sum would give 256 / 256 = 1 and tint grey.
            g_u[i] = Floor256(128 - 100 * c);
            g_v[i] = Floor256(128 - 208 * c);
            // Blue has no rounding term: u = 127 gives floor(-516 / 256) = -3, where adding 128
            // would give -2.
            b_u[i] = Floor256(516 * c);
        }
    }
    // Clamps only after all terms are added. For 81, 90, 240 red is 75 + 179 = 254, green 75 + 15
    // - 91 = -1 and blue 75 - 77 = -2, so the last two become 0.
    Rgb Pixel(int y, int u, int v) const {
        return {Clamp255(t[y] + r_v[v]), Clamp255(t[y] + g_u[u] + g_v[v]),
                Clamp255(t[y] + b_u[u])};
    }
};

TEST_F(ColorTablesTest, TableEntries) {
    struct Case {
        const char* table;
        const uint32_t* entries;
        int index;
        uint32_t expected;
    };
    // The fields start at bits 22 (red), 12 (green) and 2 (blue). Each chroma entry adds a bias of
    // 256 per field so that negative terms stay positive: v_impact[0] holds 77 in red, which is
    // 256 - 179, and 347 in green, which is 256 + 91.
    const Case cases[] = {
        {"y", cc_->y_impact, 0, 0},
        {"y", cc_->y_impact, 8, 0},
        {"y", cc_->y_impact, 16, 0},
        {"y", cc_->y_impact, 17, 0x00401004},  // t = 1 in every field
        {"y", cc_->y_impact, 128, 0x20882208},
        {"y", cc_->y_impact, 235, 0x3f8fe3f8},
        {"y", cc_->y_impact, 240, 0x3f8fe3f8},
        {"y", cc_->y_impact, 255, 0x3f8fe3f8},
        {"u", cc_->u_impact, 128, 0x40100400},
        {"v", cc_->v_impact, 128, 0x40100400},
        {"u", cc_->u_impact, 0, 0x4012c078},
        {"u", cc_->u_impact, 16, 0x4012c078},
        {"u", cc_->u_impact, 240, 0x400d4784},
        {"u", cc_->u_impact, 255, 0x400d4784},
        {"v", cc_->v_impact, 0, 0x1355b400},
        {"v", cc_->v_impact, 16, 0x1355b400},
        {"v", cc_->v_impact, 240, 0x6cca5400},
        {"v", cc_->v_impact, 255, 0x6cca5400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entries[c.index], c.expected) << c.table << "_impact[" << c.index << "]";
}

TEST_F(ColorTablesTest, TablesAreConsecutiveInOneBlock) {
    // The converters may treat the block as one array of 768 entries.
    const uint32_t* all = cc_->y_impact;
    // 768 entries of four bytes, which leaves no room for padding or another member.
    EXPECT_EQ(sizeof(ColorConverter_t), 3072u);
    EXPECT_EQ(all + 256, cc_->v_impact);
    EXPECT_EQ(all + 512, cc_->u_impact);
    // Exactly one allocation must have been made before its size is read.
    ASSERT_EQ(alloc_.sizes().size(), 1u);
    EXPECT_EQ(alloc_.sizes()[0], 3072u + kAllocHeaderSize);
}

TEST_F(ColorTablesTest, ExamplePixels) {
    struct Case {
        int y, u, v;
        Rgb rgb;
    };
    // Includes inputs outside the video range and sums that need clamping: 0, 0, 0 gives green 44
    // + 91 = 135, while red and blue fall below 0.
    const Case cases[] = {
        {16, 128, 128, {0, 0, 0}},        {0, 128, 128, {0, 0, 0}},
        {128, 128, 128, {130, 130, 130}}, {235, 128, 128, {254, 254, 254}},
        {255, 128, 128, {254, 254, 254}}, {81, 90, 240, {254, 0, 0}},
        {145, 54, 34, {0, 255, 0}},       {41, 240, 110, {0, 0, 254}},
        {0, 0, 0, {0, 135, 0}},           {255, 255, 255, {255, 119, 255}},
    };
    for (const Case& c : cases) {
        const Rgb got = Channels(PixelSum(cc_, ChromaSum(cc_, c.u, c.v), c.y));
        EXPECT_EQ(got.r, c.rgb.r) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(got.g, c.rgb.g) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(got.b, c.rgb.b) << c.y << "," << c.u << "," << c.v;
    }
}

TEST_F(ColorTablesTest, ArgbWordIsOpaqueWithChannelsInPlace) {
    EXPECT_EQ(PackedToArgb(PixelSum(cc_, ChromaSum(cc_, 128, 128), 128)), 0xff828282u);
    EXPECT_EQ(PackedToArgb(PixelSum(cc_, ChromaSum(cc_, 90, 240), 81)), 0xfffe0000u);
    EXPECT_EQ(PackedToArgb(PixelSum(cc_, ChromaSum(cc_, 54, 34), 145)), 0xff00ff00u);
    EXPECT_EQ(PackedToArgb(PixelSum(cc_, ChromaSum(cc_, 240, 110), 41)), 0xff0000feu);
}

// Covers all 256 * 256 * 256 inputs, adding the chroma once per u, v pair and reusing it for each
// luma value.
TEST_F(ColorTablesTest, PackedSumEqualsPerChannelClampForEveryInput) {
    const Reference ref;
    unsigned long mismatches = 0;
    int first_y = -1, first_u = -1, first_v = -1;
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            const uint32_t chroma = ChromaSum(cc_, static_cast<unsigned>(u),
                                              static_cast<unsigned>(v));
            for (int y = 0; y < 256; ++y) {
                const uint32_t s = PixelSum(cc_, chroma, static_cast<unsigned>(y));
                const Rgb want = ref.Pixel(y, u, v);
                const uint32_t got = PackedToArgb(s);
                const uint32_t expected = 0xff000000u | static_cast<uint32_t>(want.r) << 16 |
                                          static_cast<uint32_t>(want.g) << 8 |
                                          static_cast<uint32_t>(want.b);
                // The counter advances only on a difference, because && skips it otherwise, so the
                // first failing input in loop order is kept and one message stands for them all.
                if (got != expected && mismatches++ == 0) {
                    first_y = y;
                    first_u = u;
                    first_v = v;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at y,u,v = " << first_y << "," << first_u << ","
                              << first_v;
}

TEST(ColorConverterOpen, FailedAllocationGivesNullAndNullCloseIsIgnored) {
    CountingAllocator alloc;
    // Makes the first allocation fail, the only one an open needs.
    alloc.FailAt(1);
    EXPECT_EQ(OpenColorConverter(alloc.get()), nullptr);
    EXPECT_EQ(OpenColorConverter(nullptr), nullptr);
    CloseColorConverter(nullptr);
    EXPECT_EQ(alloc.live_blocks(), 0u);
}

}  // namespace
