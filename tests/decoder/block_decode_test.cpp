// The block layer: TCOEF events (all codes, both escape formats, failed
// lookups and short data), dequantisation, the scan, and whole intra and
// inter blocks compared with an independent model.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/DecodeInstance.h"
#include "decoder/DecompressBlock.h"
#include "decoder/H263Decoder.h"
#include "tests/support/BlockModel.h"
#include "tests/support/BitWriter.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/ModelBitReader.h"

namespace {

using model::Event;

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        void* handle = nullptr;
        ASSERT_EQ(H263DecompressOpen(&handle, 176, 144, alloc_.get()), 0);
        d_ = static_cast<DecodeInstance_t*>(handle);
        fifo_ = d_->fifo;
    }
    void TearDown() override {
        H263DecompressClose(d_);
        EXPECT_EQ(alloc_.live_blocks(), 0u);
    }
    // Points the reader at an exact-size copy of the writer's bytes, ending
    // after `bits` bits (all of them by default).
    void Point(const BitWriter& w, long bits = -1) {
        const size_t n = bits < 0 ? w.bits() : static_cast<size_t>(bits);
        frame_.reset(new model::ExactFrame(w.bytes(), (n + 7) / 8));
        SetFifoBuffer(fifo_, frame_->data.get(), static_cast<int>(frame_->size),
                      static_cast<unsigned>(n), 0);
    }
    // Every block decode leaves the decoder's coefficient block all zero,
    // ready for the next block, whatever it stored or abandoned.
    bool CoefficientsClear() const {
        for (int i = 0; i < kCoefficientEntries; ++i)
            if (d_->coefficients[i] != 0)
                return false;
        return true;
    }
    Event Read(int version) {
        Event e{-7, -7, -7};
        HuffLastRunLevel(d_, fifo_, version, &e.last, &e.run, &e.level);
        return e;
    }
    CountingAllocator alloc_;
    DecodeInstance_t* d_ = nullptr;
    fifo_t* fifo_ = nullptr;
    std::unique_ptr<model::ExactFrame> frame_;
};

TEST(BlockTablesTest, RunAndLevelTablesFollowTheEventOrder) {
    const auto& keys = model::EventKeys();
    ASSERT_EQ(keys.size(), 102u);
    for (size_t s = 0; s < keys.size(); ++s) {
        EXPECT_EQ(RunTable[s], keys[s].run) << s;
        EXPECT_EQ(LevelTable[s], keys[s].level) << s;
        EXPECT_EQ(keys[s].last, s > 57 ? 1 : 0) << s;
    }
}

TEST(BlockTablesTest, InverseZigzagIsTheDiagonalScan) {
    const auto& z = model::Zigzag();
    ASSERT_EQ(z.size(), 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(nInverseZigzag[k], z[static_cast<size_t>(k)]) << k;
    const int head[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24};
    const int tail[] = {61, 54, 47, 55, 62, 63};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(nInverseZigzag[k], head[k]);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(nInverseZigzag[58 + k], tail[k]);
}

TEST(DequantizeTest, Cases) {
    struct Case {
        int level, quant, expected;
    };
    const Case cases[] = {
        {1, 1, 3},        {-1, 1, -3},      {1, 2, 5},      {-1, 2, -5},
        {40, 31, 2047},   {-40, 31, -2048}, {0, 31, 0},     {0, 0, 0},
        {5, 0, -1},       {-5, 0, 1},       {1024, 0, -1},  {33, 31, 2047},
        {32, 31, 2015},   {-32, 31, -2015}, {-33, 31, -2048}, {3, 4, 27},
        {1023, 1, 2047},  {-1024, 1, -2048}, {-64, 16, -2048}, {10, 9, 189},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DequantizeLevel(c.level, c.quant), c.expected) << c.level << " q" << c.quant;
}

TEST(DequantizeTest, MatchesTheReconstructionFormula) {
    for (int q = 0; q <= 31; ++q)
        for (int level = -1024; level <= 1023; ++level)
            ASSERT_EQ(DequantizeLevel(level, q), model::Reconstruct(level, q))
                << level << " q" << q;
}

// Every event code with either sign, in both versions.
TEST_F(BlockTest, EveryEventCode) {
    const auto& keys = model::EventKeys();
    for (int version = 0; version <= 1; ++version)
        for (size_t s = 0; s < keys.size(); ++s)
            for (int sign : {1, -1}) {
                const Event e{keys[s].last, keys[s].run, sign * keys[s].level};
                BitWriter w;
                model::PutEvent(w, e, version);
                w.Put(0x5, 3);  // trailing bits that must stay unread
                Point(w);
                const Event got = Read(version);
                EXPECT_EQ(got.last, e.last) << s;
                EXPECT_EQ(got.run, e.run) << s;
                EXPECT_EQ(got.level, e.level) << s;
                EXPECT_EQ(fifo_->bit_pos, w.bits() - 3) << s;
                EXPECT_EQ(GetLastFifoError(fifo_), 0);
            }
}

TEST_F(BlockTest, Escapes) {
    struct Case {
        const char* name;
        int version;
        uint32_t fields;  // after ESCAPE, selector included for version 1
        unsigned bits;
        Event expected;
    };
    const Case cases[] = {
        {"v0 level field 255", 0, 1u << 14 | 2u << 8 | 255u, 15, {1, 2, -1}},
        {"v0 level 127", 0, 0u << 14 | 63u << 8 | 127u, 15, {0, 63, 127}},
        {"v0 level field 128", 0, 1u << 14 | 0u << 8 | 128u, 15, {1, 0, -128}},
        {"v0 level 0", 0, 0u << 14 | 5u << 8 | 0u, 15, {0, 5, 0}},
        {"v1 short level field 64", 1, 0u << 14 | 1u << 13 | 3u << 7 | 64u, 15, {1, 3, -64}},
        {"v1 short level 63", 1, 0u << 14 | 0u << 13 | 40u << 7 | 63u, 15, {0, 40, 63}},
        {"v1 short level field 127", 1, 0u << 14 | 0u << 13 | 1u << 7 | 127u, 15, {0, 1, -1}},
        {"v1 long level field 1024", 1, 1u << 18 | 1u << 17 | 9u << 11 | 1024u, 19, {1, 9, -1024}},
        {"v1 long level 1023", 1, 1u << 18 | 0u << 17 | 63u << 11 | 1023u, 19, {0, 63, 1023}},
        {"v1 long level 0", 1, 1u << 18 | 1u << 17 | 0u << 11 | 0u, 19, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        BitWriter w;
        w.PutCode(runlen_vlc, kTcoefEscape).Put(c.fields, c.bits).Put(0b11, 2);
        Point(w);
        const Event got = Read(c.version);
        EXPECT_EQ(got.last, c.expected.last) << c.name;
        EXPECT_EQ(got.run, c.expected.run) << c.name;
        EXPECT_EQ(got.level, c.expected.level) << c.name;
        EXPECT_EQ(fifo_->bit_pos, 7 + c.bits) << c.name;
        EXPECT_EQ(GetLastFifoError(fifo_), 0) << c.name;
    }
}

// Lookups that fail and fields that run out: the substitute event, the
// recorded error and where the reader stays.
TEST_F(BlockTest, FailuresAndShortData) {
    struct Case {
        const char* name;
        int version;
        BitWriter bits;
        long end;  // bit_count; -1: all bits written
        Event expected;
        int error;
        unsigned pos;
    };
    std::vector<Case> cases;
    cases.push_back({"no code", 0, BitWriter().Put(0, 16), -1, {1, 0, 0}, 12, 0});
    cases.push_back({"no code v1", 1, BitWriter().Put(0b000000000111, 12).Put(0, 4), -1,
                     {1, 0, 0}, 12, 0});
    // The code of symbol 17 ends in a 0 bit: one bit short reads the same
    // window and fails for want of bits.
    cases.push_back({"code cut short", 0, BitWriter().PutCode(runlen_vlc, 17), 11, {1, 0, 0},
                     4, 0});
    // Past the end of the data the window reads as zeros, which start no code.
    cases.push_back({"no data", 0, BitWriter(), 0, {1, 0, 0}, 12, 0});
    cases.push_back({"sign missing", 0, BitWriter().PutCode(runlen_vlc, 12), -1, {0, 1, 1}, 4, 3});
    cases.push_back({"sign missing last", 1, BitWriter().PutCode(runlen_vlc, 58), -1, {1, 0, 1},
                     4, 4});
    cases.push_back({"v0 escape 14 of 15 bits", 0,
                     BitWriter().PutCode(runlen_vlc, kTcoefEscape).Put(0x3fff, 14), -1,
                     {0, 0, 0}, 4, 7});
    cases.push_back({"v1 selector missing", 1, BitWriter().PutCode(runlen_vlc, kTcoefEscape), -1,
                     {0, 0, 0}, 4, 7});
    cases.push_back({"v1 short layout 13 of 14 bits", 1,
                     BitWriter().PutCode(runlen_vlc, kTcoefEscape).PutBit(0).Put(0x1fff, 13),
                     -1, {0, 0, 0}, 4, 8});
    cases.push_back({"v1 long layout 17 of 18 bits", 1,
                     BitWriter().PutCode(runlen_vlc, kTcoefEscape).PutBit(1).Put(0x1ffff, 17),
                     -1, {0, 0, 0}, 4, 8});
    for (Case& c : cases) {
        Point(c.bits, c.end);
        const Event got = Read(c.version);
        EXPECT_EQ(got.last, c.expected.last) << c.name;
        EXPECT_EQ(got.run, c.expected.run) << c.name;
        EXPECT_EQ(got.level, c.expected.level) << c.name;
        EXPECT_EQ(GetLastFifoError(fifo_), c.error) << c.name;
        EXPECT_EQ(fifo_->bit_pos, c.pos) << c.name;
    }
}

// A destination plane with a margin around the 8x8 block.
struct SamplePlane {
    static constexpr int kStride = 32;
    SamplePlane() : samples(kStride * 24, 77) {}
    unsigned char* block() { return samples.data() + 8 * kStride + 8; }
    unsigned char at(int x, int y) const { return samples[static_cast<size_t>((8 + y) * kStride + 8 + x)]; }
    // True when nothing outside the block was written.
    bool MarginIntact() const {
        for (int y = -8; y < 16; ++y)
            for (int x = -8; x < 24; ++x)
                if ((x < 0 || x >= 8 || y < 0 || y >= 8) && at(x, y) != 77)
                    return false;
        return true;
    }
    std::vector<unsigned char> samples;
};

TEST_F(BlockTest, UncodedIntraBlocks) {
    struct Case {
        unsigned intradc;
        int expected;
    };
    const Case cases[] = {{255, 128}, {0, 0}, {17, 17}, {254, 254}, {128, 128}, {1, 1}};
    for (const Case& c : cases) {
        BitWriter w;
        w.Put(c.intradc, 8).Put(0, 16);  // the zeros would be an invalid TCOEF code
        Point(w);
        SamplePlane p;
        DecompressIntraBlock(d_, 0, fifo_, 0, 10, p.block(), SamplePlane::kStride);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(p.at(i % 8, i / 8), c.expected) << c.intradc;
        EXPECT_TRUE(p.MarginIntact());
        EXPECT_EQ(fifo_->bit_pos, 8u);
        EXPECT_EQ(GetLastFifoError(fifo_), 0);
    }
}

TEST_F(BlockTest, IntraDcMissing) {
    BitWriter w;
    w.Put(0x7f, 7);
    Point(w);
    SamplePlane p;
    DecompressIntraBlock(d_, 0, fifo_, 0, 10, p.block(), SamplePlane::kStride);
    EXPECT_EQ(p.at(0, 0), 0);
    EXPECT_EQ(p.at(7, 7), 0);
    EXPECT_EQ(fifo_->bit_pos, 0u);
    EXPECT_EQ(GetLastFifoError(fifo_), kFifoOutOfBits);
}

struct BlockCase {
    const char* name;
    int version;
    int quant;
    unsigned intradc;  // intra blocks only
    std::vector<Event> events;
    bool escape;  // write every event as an escape
};

std::vector<BlockCase> FixedIntraCases() {
    return {
        {"first event lands on raster index 1", 0, 4, 128, {{1, 0, 3}}, false},
        {"dc and a vertical coefficient", 0, 7, 100, {{0, 1, -2}, {1, 0, 1}}, false},
        {"picture quantiser 0", 0, 0, 128, {{1, 0, 1}}, false},
        {"escapes v0", 0, 3, 60, {{0, 2, 20}, {0, 0, -9}, {1, 5, 100}}, true},
        {"escapes v1 short and long", 1, 2, 200, {{0, 0, -50}, {1, 3, 700}}, true},
        {"last position 63", 1, 1, 128, {{1, 62, 1}}, true},
        {"saturated coefficients", 0, 31, 20, {{0, 0, 40}, {1, 1, -40}}, true},
        {"intradc 255", 0, 12, 255, {{0, 0, 1}, {0, 0, 1}, {1, 0, -1}}, false},
    };
}

std::vector<BlockCase> RandomCases(int count, int first_pos, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<BlockCase> cases;
    for (int i = 0; i < count; ++i) {
        BlockCase c{"random", static_cast<int>(rng() % 2), static_cast<int>(1 + rng() % 31),
                    static_cast<unsigned>(1 + rng() % 254), {}, rng() % 4 == 0};
        c.events = model::RandomEvents(rng, first_pos, 6, 12, 4);
        cases.push_back(c);
    }
    return cases;
}

// Data that go on after a block: none beyond a few marker bits, so that the
// events are read with the end of the data in view, or over 2000 bits more,
// so that no event of the block can reach the end.
void PutTail(BitWriter& w, unsigned marker, int marker_bits, bool long_tail) {
    w.Put(marker, marker_bits);
    for (int i = 0; long_tail && i < 128; ++i)
        w.Put(0x5a5a, 16);
}

TEST_F(BlockTest, CodedIntraBlocksMatchTheModel) {
    std::vector<BlockCase> cases = FixedIntraCases();
    for (const BlockCase& c : RandomCases(300, 1, 11))
        cases.push_back(c);
    // Every case twice: with the end of the data in view, then with a long tail.
    for (size_t k = 0; k < 2 * cases.size(); ++k) {
        const BlockCase& c = cases[k % cases.size()];
        const bool long_tail = k >= cases.size();
        BitWriter w;
        w.Put(c.intradc, 8);
        for (const Event& e : c.events)
            model::PutEvent(w, e, c.version, c.escape);
        const size_t end = w.bits();
        PutTail(w, 0x2a, 6, long_tail);
        Point(w);
        SamplePlane p;
        DecompressIntraBlock(d_, 1, fifo_, c.version, c.quant, p.block(), SamplePlane::kStride);
        EXPECT_TRUE(CoefficientsClear()) << c.name;
        EXPECT_EQ(fifo_->bit_pos, end) << c.name;
        EXPECT_EQ(GetLastFifoError(fifo_), 0) << c.name;
        EXPECT_TRUE(p.MarginIntact()) << c.name;
        double coef[64], exact[64];
        const int dc = 8 * static_cast<int>(c.intradc == 255 ? 128 : c.intradc);
        ASSERT_TRUE(model::Coefficients(dc, c.events, 1, c.quant, coef));
        model::InverseDct(coef, exact);
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(model::MatchesSample(p.at(i % 8, i / 8), exact[i], 0, 255))
                << c.name << " sample " << i << ": " << int(p.at(i % 8, i / 8)) << " vs "
                << exact[i];
    }
}

// A residual area of 16-element rows with room on either side, as in the
// macroblock's residual buffer.
struct ResidualArea {
    static constexpr short kUnwritten = -12345;
    explicit ResidualArea(int s) : stride(s), values(static_cast<size_t>(s) * 10, kUnwritten) {}
    short* block() { return values.data() + stride; }
    short at(int x, int y) const { return values[static_cast<size_t>(stride * (1 + y) + x)]; }
    bool Untouched() const {
        for (short v : values)
            if (v != kUnwritten)
                return false;
        return true;
    }
    bool OutsideIntact() const {
        for (size_t i = 0; i < values.size(); ++i) {
            const int y = static_cast<int>(i) / stride - 1;
            const int x = static_cast<int>(i) % stride;
            if ((y < 0 || y >= 8 || x >= 8) && values[i] != kUnwritten)
                return false;
        }
        return true;
    }
    int stride;
    std::vector<short> values;
};

std::vector<BlockCase> FixedInterCases() {
    return {
        {"dc only", 0, 5, 0, {{1, 0, 4}}, false},
        {"dc only negative", 0, 5, 0, {{1, 0, -4}}, false},
        {"dc only saturated", 1, 31, 0, {{1, 0, -1000}}, true},
        {"last position 8", 0, 3, 0, {{0, 0, 2}, {1, 7, -1}}, false},
        {"last position 9", 0, 3, 0, {{0, 0, 2}, {1, 8, -1}}, false},
        {"last position 1", 0, 2, 0, {{1, 1, 3}}, false},
        {"only position 63", 1, 6, 0, {{1, 63, 5}}, true},
        {"picture quantiser 0", 0, 0, 0, {{0, 0, 3}, {1, 0, -3}}, false},
        {"zero levels", 0, 9, 0, {{0, 0, 0}, {1, 3, 0}}, true},
    };
}

// The event rules read one field at a time on a model of the reader: the
// code found by searching the list in a window where bytes past the buffer
// are zero, then the sign bit or the escape fields, each read with the
// reader's own failure rule.
struct ModelEventReader : ModelBitReader {
    static int SignExtend(unsigned v, unsigned bits) {
        const int field = static_cast<int>(v & ((1u << bits) - 1u));
        return field >= (1 << (bits - 1)) ? field - (1 << bits) : field;
    }
    static Event Split(unsigned v, unsigned level_bits) {
        return {static_cast<int>(v >> (level_bits + 6)) & 1, static_cast<int>(v >> level_bits) & 63,
                SignExtend(v, level_bits)};
    }
    Event Next(int version) {
        const unsigned w = Bits(pos, 16);
        int symbol = -1;
        unsigned length = 0;
        for (int i = 0; i < runlen_vlc[0]; ++i) {
            const unsigned l = static_cast<unsigned>(runlen_vlc[2 + 2 * i]);
            if ((w >> (16 - l)) == static_cast<unsigned short>(runlen_vlc[3 + 2 * i])) {
                symbol = runlen_vlc[1] + i;
                length = l;
            }
        }
        if (length == 0 || count - pos < length) {
            error = length == 0 ? 12 : 4;
            return {1, 0, 0};
        }
        pos += length;
        if (symbol == kTcoefEscape) {
            if (version == 0) {
                if (count - pos < 15) {
                    error = 4;
                    return {0, 0, 0};
                }
                return Split(Read(15), 8);
            }
            return Read(1) == 0 ? Split(Read(14), 7) : Split(Read(18), 11);
        }
        const auto& key = model::EventKeys()[static_cast<size_t>(symbol)];
        return {key.last, key.run, Read(1) != 0 ? -key.level : key.level};
    }
};

// Runs of events after 0 to 7 lead bits, cut at every bit: table codes of
// every length with both signs, and escapes of every layout. Each event,
// position and error equals the model's, both through the event call and
// through whole inter blocks read by the block loop; the end of the data
// falls inside codes, before sign bits, inside escape fields and inside the
// last bytes, where the reader's cache is filled byte by byte.
TEST_F(BlockTest, EventRunsCutAtEveryBitMatchTheModel) {
    std::mt19937 rng(21);
    const auto& keys = model::EventKeys();
    for (int version = 0; version <= 1; ++version) {
        for (int run_index = 0; run_index < 6; ++run_index) {
            BitWriter w;
            const unsigned lead = static_cast<unsigned>(rng() % 8);
            w.Put(static_cast<uint32_t>(rng()), lead);
            for (int k = 0; k < 24; ++k) {
                const unsigned r = static_cast<unsigned>(rng());
                const int last = k % 5 == 4 ? 1 : 0;
                if (r % 4 != 0) {
                    const auto& key = keys[rng() % keys.size()];
                    model::PutEvent(w, {key.last, key.run, r & 16 ? -key.level : key.level},
                                    version);
                } else {
                    const int run = static_cast<int>(rng() % 64);
                    const int level = static_cast<int>(rng() % 2048) - 1024;
                    const int level_v0 = static_cast<int>(rng() % 255) - 127;
                    model::PutEvent(w, {last, run, version == 0 ? level_v0 : level}, version, true);
                }
            }
            const std::vector<uint8_t> all = w.bytes();
            for (unsigned end = lead; end <= w.bits(); ++end) {
                const std::vector<uint8_t> data(all.begin(), all.begin() + (end + 7) / 8);
                Point(w, end);
                GetLastFifoError(fifo_);
                fifo_->bit_pos = lead;
                ModelEventReader model{{data, end, lead}};
                for (int k = 0; k < 26; ++k) {
                    const Event want = model.Next(version);
                    const Event got = Read(version);
                    ASSERT_EQ(got.last, want.last) << end << " " << k;
                    ASSERT_EQ(got.run, want.run) << end << " " << k;
                    ASSERT_EQ(got.level, want.level) << end << " " << k;
                    ASSERT_EQ(fifo_->bit_pos, model.pos) << end << " " << k;
                    ASSERT_EQ(fifo_->error, model.error) << end << " " << k;
                }
                // The same data as inter blocks: the loop stops where the
                // model's block does.
                Point(w, end);
                GetLastFifoError(fifo_);
                fifo_->bit_pos = lead;
                ModelEventReader blocks{{data, end, lead}};
                for (int b = 0; b < 7; ++b) {
                    for (int scan = 0;;) {
                        const Event e = blocks.Next(version);
                        scan += e.run;
                        if (scan > 63 || e.last != 0)
                            break;
                        ++scan;
                    }
                    ResidualArea r(16);
                    DecompressInterBlock(d_, 1, fifo_, version, 9, r.block(), 16);
                    ASSERT_EQ(fifo_->bit_pos, blocks.pos) << end << " " << b;
                    ASSERT_EQ(fifo_->error, blocks.error) << end << " " << b;
                }
            }
        }
    }
}

TEST_F(BlockTest, CodedInterBlocksMatchTheModel) {
    std::vector<BlockCase> cases = FixedInterCases();
    for (const BlockCase& c : RandomCases(300, 0, 12))
        cases.push_back(c);
    for (int stride : {16, 8}) {
        for (const BlockCase& c : cases) {
            BitWriter w;
            for (const Event& e : c.events)
                model::PutEvent(w, e, c.version, c.escape);
            const size_t end = w.bits();
            PutTail(w, 0x15, 5, stride == 8);
            Point(w);
            ResidualArea r(stride);
            DecompressInterBlock(d_, 1, fifo_, c.version, c.quant, r.block(), stride);
            EXPECT_TRUE(CoefficientsClear()) << c.name;
            EXPECT_EQ(fifo_->bit_pos, end) << c.name;
            EXPECT_EQ(GetLastFifoError(fifo_), 0) << c.name;
            EXPECT_TRUE(r.OutsideIntact()) << c.name;
            double coef[64], exact[64];
            ASSERT_TRUE(model::Coefficients(0, c.events, 0, c.quant, coef));
            model::InverseDct(coef, exact);
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE(model::MatchesSample(r.at(i % 8, i / 8), exact[i], -32768, 32767))
                    << c.name << " sample " << i << ": " << r.at(i % 8, i / 8) << " vs "
                    << exact[i];
        }
    }
}

// A DC-only residual is the DC coefficient / 8 rounded half up, exactly, at
// every quantiser, for escapes and for the table codes of LAST 1, RUN 0
// (|LEVEL| 1 to 3), whose coefficients come from a table by quantiser.
TEST_F(BlockTest, DcOnlyInterResidualsAreExact) {
    for (int q = 0; q <= 31; ++q)
        for (int level : {1, 2, 3, 5, 17, 100, -1, -2, -3, -5, -17, -100})
            for (bool escape : {true, false}) {
                if (!escape && (level > 3 || level < -3))
                    continue;
                BitWriter w;
                model::PutEvent(w, {1, 0, level}, 1, escape);
                Point(w);
                ResidualArea r(8);
                DecompressInterBlock(d_, 1, fifo_, 1, q, r.block(), 8);
                const int c = model::Reconstruct(level, q);
                const int expected = static_cast<int>(std::floor(c / 8.0 + 0.5));
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(r.at(i % 8, i / 8), expected)
                        << "q" << q << " level " << level << " escape " << escape;
            }
}

TEST_F(BlockTest, UncodedInterBlockReadsAndWritesNothing) {
    BitWriter w;
    model::PutEvent(w, {1, 0, 1}, 0);
    Point(w);
    ResidualArea r(16);
    DecompressInterBlock(d_, 0, fifo_, 0, 5, r.block(), 16);
    EXPECT_TRUE(r.Untouched());
    EXPECT_EQ(fifo_->bit_pos, 0u);
}

// RUNs that carry the scan position past 63 abandon the block: nothing is
// written, no error is recorded, and the reader stays after the last event.
TEST_F(BlockTest, AbandonedBlocks) {
    struct Case {
        const char* name;
        bool intra;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"inter, second event past the end", false, {{0, 63, 1}, {1, 0, 1}}},
        {"inter, run 63 after position 5", false, {{0, 5, 1}, {1, 63, 1}}},
        {"intra, run 63 from position 1", true, {{1, 63, 2}}},
        {"intra, last 0 at position 63 then more", true, {{0, 62, 2}, {1, 0, 1}}},
    };
    for (const Case& c : cases) {
        BitWriter w;
        if (c.intra)
            w.Put(90, 8);
        for (const Event& e : c.events)
            model::PutEvent(w, e, 0, true);
        const size_t end = w.bits();
        w.Put(0b101, 3);
        Point(w);
        if (c.intra) {
            SamplePlane p;
            DecompressIntraBlock(d_, 1, fifo_, 0, 8, p.block(), SamplePlane::kStride);
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(p.at(i % 8, i / 8), 77) << c.name;
        } else {
            ResidualArea r(16);
            DecompressInterBlock(d_, 1, fifo_, 0, 8, r.block(), 16);
            EXPECT_TRUE(r.Untouched()) << c.name;
        }
        EXPECT_TRUE(CoefficientsClear()) << c.name;
        EXPECT_EQ(fifo_->bit_pos, end) << c.name;
        EXPECT_EQ(GetLastFifoError(fifo_), 0) << c.name;
    }
}

// The longest blocks there are (every coefficient an escape of the long
// layout, 26 bits each) with 0 to 130 bits of data after them, so that the
// bits left at the block's start fall on both sides of what the block loop
// needs to read without checking the end. Each block reads to its end and
// no further: the frames are allocated to their exact length, so a read
// past it is a sanitizer's error.
TEST_F(BlockTest, LongestBlocksCloseToTheEndOfTheData) {
    for (bool intra : {false, true}) {
        for (unsigned tail = 0; tail <= 130; ++tail) {
            BitWriter w;
            if (intra)
                w.Put(90, 8);
            for (int k = intra ? 1 : 0; k < 64; ++k)
                model::PutEvent(w, {k == 63 ? 1 : 0, 0, k % 2 == 0 ? 600 : -601}, 1, true);
            const size_t end = w.bits();
            for (unsigned i = 0; i < tail; ++i)
                w.PutBit(i & 1);
            Point(w);
            if (intra) {
                SamplePlane p;
                DecompressIntraBlock(d_, 1, fifo_, 1, 3, p.block(), SamplePlane::kStride);
            } else {
                ResidualArea r(16);
                DecompressInterBlock(d_, 1, fifo_, 1, 3, r.block(), 16);
            }
            EXPECT_TRUE(CoefficientsClear()) << intra << " " << tail;
            EXPECT_EQ(fifo_->bit_pos, end) << intra << " " << tail;
            EXPECT_EQ(GetLastFifoError(fifo_), 0) << intra << " " << tail;
        }
    }
}

// A TCOEF lookup that fails ends the block with a zero coefficient: the
// block is transformed with what it has.
TEST_F(BlockTest, FailedLookupEndsTheBlock) {
    BitWriter w;
    w.Put(40, 8);
    model::PutEvent(w, {0, 0, 2}, 0);
    const size_t pos = w.bits();
    w.Put(0, 12);  // no code starts with nine 0 bits
    Point(w);
    SamplePlane p;
    DecompressIntraBlock(d_, 1, fifo_, 0, 1, p.block(), SamplePlane::kStride);
    EXPECT_EQ(fifo_->bit_pos, pos);
    EXPECT_EQ(GetLastFifoError(fifo_), kFifoInvalidCode);
    double coef[64], exact[64];
    ASSERT_TRUE(model::Coefficients(320, {{1, 0, 2}}, 1, 1, coef));
    model::InverseDct(coef, exact);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(model::MatchesSample(p.at(i % 8, i / 8), exact[i], 0, 255)) << i;
}

TEST(SetCurrfrmMeanTest, FillsEightRowsWithTheLowByte) {
    struct Case {
        int mean;
        int expected;
    };
    const Case cases[] = {{0, 0}, {17, 17}, {255, 255}, {256 + 9, 9}, {-1, 255}};
    for (const Case& c : cases) {
        SamplePlane p;
        SetCurrfrmMean(p.block(), SamplePlane::kStride, c.mean);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(p.at(i % 8, i / 8), c.expected) << c.mean;
        EXPECT_TRUE(p.MarginIntact());
    }
}

}  // namespace
