// Whole frames: intra pictures built field by field and compared with an
// independent model, pictures without macroblocks, the reference switch, the
// result codes, truncated and damaged frames, and the MCBPC / CBPY holders.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "tests/support/BlockModel.h"
#include "tests/support/BitWriter.h"
#include "tests/support/CountingAllocator.h"

namespace {

using model::Event;

struct BlockPlan {
    unsigned intradc = 128;     // as coded: 255 stands for 128
    std::vector<Event> events;  // written when the block is coded
};

struct MacroblockPlan {
    int mcbpc = 0;        // 0..7: bits 0-1 CBPC (U, V), bit 2 INTRA+Q
    int cbpy = 0;         // bits 3..0: luma blocks 1 to 4
    unsigned dquant = 0;  // DQUANT field, written for INTRA+Q
    int stuffing = 0;     // stuffing codes before MCBPC
    BlockPlan blocks[6];  // luma 1 to 4, U, V
};

bool BlockCoded(const MacroblockPlan& mb, int b) {
    if (b < 4)
        return (mb.cbpy & (8 >> b)) != 0;
    return (mb.mcbpc & (b == 4 ? 2 : 1)) != 0;
}

struct PicturePlan {
    int width = 176;
    int height = 144;
    int version = 0;
    int quant = 10;
    int type = 0;
    bool escape = false;  // every event as an escape
    std::vector<MacroblockPlan> mbs;
};

int MacroblockCount(int width, int height) { return ((width + 15) / 16) * ((height + 15) / 16); }

void WriteHeader(BitWriter& w, const PicturePlan& p) {
    w.Put(1, 17).Put(static_cast<uint32_t>(p.version), 5).Put(0x33, 8);
    if (p.width == 176 && p.height == 144)
        w.Put(3, 3);
    else if (p.width == 352 && p.height == 288)
        w.Put(2, 3);
    else
        w.Put(1, 3).Put(static_cast<uint32_t>(p.width), 16).Put(static_cast<uint32_t>(p.height), 16);
    w.Put(static_cast<uint32_t>(p.type), 2).Put(0, 1).Put(static_cast<uint32_t>(p.quant), 5).Put(0, 1);
}

void WriteBlock(BitWriter& w, const BlockPlan& b, bool coded, int version, bool escape) {
    w.Put(b.intradc, 8);
    if (coded)
        for (const Event& e : b.events)
            model::PutEvent(w, e, version, escape);
}

void WriteMacroblock(BitWriter& w, const MacroblockPlan& mb, int version, bool escape) {
    for (int i = 0; i < mb.stuffing; ++i)
        w.PutCode(mcbpc_intra, kMcbpcIntraStuffing);
    w.PutCode(mcbpc_intra, mb.mcbpc).PutCode(cbpy_vlc, mb.cbpy);
    if (mb.mcbpc & 4)
        w.Put(mb.dquant, 2);
    for (int b = 0; b < 6; ++b)
        WriteBlock(w, mb.blocks[b], BlockCoded(mb, b), version, escape);
}

std::vector<uint8_t> Encode(const PicturePlan& p) {
    BitWriter w;
    WriteHeader(w, p);
    for (const MacroblockPlan& mb : p.mbs)
        WriteMacroblock(w, mb, p.version, p.escape);
    return w.Take();
}

// Exact sample values of the padded picture, NaN where a sample must have
// kept its previous value.
struct ExpectedPicture {
    ExpectedPicture(int width, int height)
        : pw((width + 15) & ~15), ph((height + 15) & ~15),
          planes{std::vector<double>(static_cast<size_t>(pw) * ph, 128),
                 std::vector<double>(static_cast<size_t>(pw / 2) * (ph / 2), 128),
                 std::vector<double>(static_cast<size_t>(pw / 2) * (ph / 2), 128)} {}
    void SetBlock(int plane, int x0, int y0, const double* values) {
        const int w = plane == 0 ? pw : pw / 2;
        for (int i = 0; i < 64; ++i)
            planes[plane][static_cast<size_t>((y0 + i / 8) * w + x0 + i % 8)] = values[i];
    }
    int pw, ph;
    std::vector<double> planes[3];
};

constexpr int kDeltaQuant[4] = {-1, -2, 1, 2};

// Expected samples of one block decoded with quantiser q.
void ExpectBlock(const BlockPlan& b, bool coded, int q, double* out) {
    const int dc = b.intradc == 255 ? 128 : static_cast<int>(b.intradc);
    if (!coded) {
        for (int i = 0; i < 64; ++i)
            out[i] = dc;
        return;
    }
    double coef[64];
    if (!model::Coefficients(8 * dc, b.events, 1, q, coef))
        ADD_FAILURE() << "the model's blocks are never abandoned";
    model::InverseDct(coef, out);
}

ExpectedPicture Expect(const PicturePlan& p) {
    ExpectedPicture e(p.width, p.height);
    const int columns = e.pw / 16;
    int q = p.quant;
    for (size_t i = 0; i < p.mbs.size(); ++i) {
        const MacroblockPlan& mb = p.mbs[i];
        if (mb.mcbpc & 4) {
            q += kDeltaQuant[mb.dquant];
            q = q < 1 ? 1 : q > 31 ? 31 : q;
        }
        const int x = 16 * (static_cast<int>(i) % columns);
        const int y = 16 * (static_cast<int>(i) / columns);
        double values[64];
        const int luma[4][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
        for (int b = 0; b < 4; ++b) {
            ExpectBlock(mb.blocks[b], BlockCoded(mb, b), q, values);
            e.SetBlock(0, x + luma[b][0], y + luma[b][1], values);
        }
        for (int b = 4; b < 6; ++b) {
            ExpectBlock(mb.blocks[b], BlockCoded(mb, b), q, values);
            e.SetBlock(b - 3, x / 2, y / 2, values);
        }
    }
    return e;
}

PicturePlan RandomPicture(int width, int height, int version, unsigned seed) {
    std::mt19937 rng(seed);
    PicturePlan p;
    p.width = width;
    p.height = height;
    p.version = version;
    p.quant = static_cast<int>(1 + rng() % 31);
    for (int i = 0; i < MacroblockCount(width, height); ++i) {
        MacroblockPlan mb;
        mb.mcbpc = static_cast<int>(rng() % 8);
        mb.cbpy = static_cast<int>(rng() % 16);
        mb.dquant = rng() % 4;
        mb.stuffing = rng() % 8 == 0 ? 1 + static_cast<int>(rng() % 2) : 0;
        for (auto& b : mb.blocks) {
            b.intradc = rng() % 256;
            b.events = model::RandomEvents(rng, 1, 5, 10, 3);
        }
        p.mbs.push_back(mb);
    }
    return p;
}

// Every macroblock uncoded, with a distinct INTRADC per block.
PicturePlan FlatPicture(int width, int height) {
    PicturePlan p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < MacroblockCount(width, height); ++i) {
        MacroblockPlan mb;
        for (int b = 0; b < 6; ++b)
            mb.blocks[b].intradc = static_cast<unsigned>((37 * i + 11 * b + 3) % 256);
        p.mbs.push_back(mb);
    }
    return p;
}

class FrameTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (d_ != nullptr)
            H263DecompressClose(d_);
        EXPECT_EQ(alloc_.live_blocks(), 0u);
        EXPECT_EQ(alloc_.bad_deletes(), 0u);
    }
    void Open(int width, int height) {
        void* handle = nullptr;
        ASSERT_EQ(H263DecompressOpen(&handle, width, height, alloc_.get()), 0);
        d_ = static_cast<DecodeInstance_t*>(handle);
    }
    // Decodes an exact-size copy of the first `n` bytes (all by default).
    int Decode(const std::vector<uint8_t>& bytes, size_t n = SIZE_MAX) {
        model::ExactFrame frame(bytes, n == SIZE_MAX ? bytes.size() : n);
        planes_ = nullptr;
        luma_stride_ = chroma_stride_ = -1;
        const unsigned long requests = alloc_.requests();
        const int result = H263DecompressFrame(d_, frame.data.get(), static_cast<int>(frame.size),
                                               &planes_, &luma_stride_, &chroma_stride_);
        EXPECT_EQ(alloc_.requests(), requests) << "a frame decode allocated";
        if (result != 0) {
            EXPECT_EQ(planes_, nullptr);
            EXPECT_EQ(luma_stride_, -1);
            EXPECT_EQ(chroma_stride_, -1);
        }
        return result;
    }
    // Samples of the padded area of `planes` that differ from `e`.
    int Mismatches(unsigned char** planes, const ExpectedPicture& e) {
        int bad = 0;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? e.pw : e.pw / 2;
            const int h = p == 0 ? e.ph : e.ph / 2;
            const int stride = p == 0 ? d_->luma_stride : d_->chroma_stride;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int actual = planes[p][y * stride + x];
                    const double exact = e.planes[p][static_cast<size_t>(y * w + x)];
                    if (!model::MatchesSample(actual, exact, 0, 255) && bad++ < 5)
                        ADD_FAILURE() << "plane " << p << " (" << x << ", " << y << "): " << actual
                                      << " expected " << exact;
                }
        }
        return bad;
    }
    // True when every border sample of the buffer is still grey.
    bool BordersGrey(unsigned char** planes) {
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? d_->padded_width : d_->padded_width / 2;
            const int h = p == 0 ? d_->padded_height : d_->padded_height / 2;
            const int stride = p == 0 ? d_->luma_stride : d_->chroma_stride;
            for (int y = -kPlaneBorder; y < h + kPlaneBorder; ++y)
                for (int x = -kPlaneBorder; x < w + kPlaneBorder; ++x)
                    if ((x < 0 || y < 0 || x >= w || y >= h) && planes[p][y * stride + x] != 128)
                        return false;
        }
        return true;
    }
    CountingAllocator alloc_;
    DecodeInstance_t* d_ = nullptr;
    unsigned char** planes_ = nullptr;
    int luma_stride_ = -1;
    int chroma_stride_ = -1;
};

TEST_F(FrameTest, FirstIntraPicture) {
    Open(176, 144);
    const PicturePlan p = FlatPicture(176, 144);
    ASSERT_EQ(p.mbs.size(), 99u);
    ASSERT_EQ(Decode(Encode(p)), 0);
    EXPECT_EQ(planes_, d_->planes[0]);
    EXPECT_EQ(luma_stride_, 208);
    EXPECT_EQ(chroma_stride_, 120);
    EXPECT_EQ(d_->cur_buffer, 1);
    EXPECT_EQ(d_->frame_count, 1);
    EXPECT_EQ(Mismatches(d_->planes[0], Expect(p)), 0);
    EXPECT_TRUE(BordersGrey(d_->planes[0]));
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ(d_->mb_quant[i], p.quant);
}

// Coded blocks, DQUANT, stuffing and both escape formats over several sizes,
// including ones that are not multiples of 16.
TEST_F(FrameTest, CodedIntraPictures) {
    struct Case {
        int width, height, version;
        bool escape;
    };
    const Case cases[] = {
        {176, 144, 0, false}, {176, 144, 1, true}, {100, 50, 0, true},
        {16, 16, 1, false},   {352, 288, 1, false}, {33, 70, 0, false},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (d_ != nullptr)
            H263DecompressClose(d_);
        Open(c.width, c.height);
        PicturePlan p = RandomPicture(c.width, c.height, c.version, seed++);
        p.escape = c.escape;
        ASSERT_EQ(Decode(Encode(p)), 0);
        EXPECT_EQ(planes_, d_->planes[0]);
        EXPECT_EQ(Mismatches(planes_, Expect(p)), 0);
        EXPECT_TRUE(BordersGrey(planes_));
    }
}

TEST_F(FrameTest, EmptyPictureSize) {
    Open(0, 0);
    PicturePlan p;
    p.width = p.height = 0;
    ASSERT_EQ(Decode(Encode(p)), 0);
    EXPECT_EQ(d_->cur_buffer, 1);
}

TEST_F(FrameTest, StuffingIsConsumedWithoutEffect) {
    Open(176, 144);
    PicturePlan p = RandomPicture(176, 144, 0, 77);
    for (auto& mb : p.mbs)
        mb.stuffing = 0;
    ASSERT_EQ(Decode(Encode(p)), 0);
    std::vector<unsigned char> plain(d_->planes[0][0], d_->planes[0][0] + 144 * 208);
    for (size_t i = 0; i < p.mbs.size(); ++i)
        p.mbs[i].stuffing = static_cast<int>(i % 4);
    ASSERT_EQ(Decode(Encode(p)), 0);
    ASSERT_EQ(planes_, d_->planes[1]);
    EXPECT_EQ(std::vector<unsigned char>(planes_[0], planes_[0] + 144 * 208), plain);
}

TEST_F(FrameTest, Dquant) {
    struct Case {
        const char* name;
        int picture_quant;
        std::vector<int> fields;  // per macroblock; -1: INTRA without DQUANT
        std::vector<int> quants;  // expected mb_quant
    };
    const Case cases[] = {
        {"31 + 2 stays 31", 31, {3}, {31}},
        {"2 - 2 becomes 1", 2, {1}, {1}},
        {"1 - 1 becomes 1", 1, {0}, {1}},
        {"30 + 2 becomes 31", 30, {3, 2}, {31, 31}},
        {"0 stays 0 until the first DQUANT", 0, {-1, -1, 2, -1}, {0, 0, 1, 1}},
        {"0 - 1 becomes 1", 0, {-1, 0}, {0, 1}},
        {"steps", 5, {0, 1, 2, 3, -1}, {4, 2, 3, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.fields.size());
        if (d_ != nullptr)
            H263DecompressClose(d_);
        Open(16 * n, 16);
        PicturePlan p;
        p.width = 16 * n;
        p.height = 16;
        p.quant = c.picture_quant;
        for (int f : c.fields) {
            MacroblockPlan mb;
            mb.mcbpc = f < 0 ? 3 : 7;  // chroma coded, so the quantiser shows in U and V
            mb.dquant = f < 0 ? 0 : static_cast<unsigned>(f);
            mb.blocks[4].events = {{1, 0, 1}};
            mb.blocks[5].events = {{0, 2, -2}, {1, 0, 1}};
            p.mbs.push_back(mb);
        }
        ASSERT_EQ(Decode(Encode(p)), 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(d_->mb_quant[i], c.quants[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(Mismatches(planes_, Expect(p)), 0);
    }
}

TEST_F(FrameTest, SizeDifferentFromTheDecoders) {
    Open(176, 144);
    PicturePlan p = FlatPicture(352, 288);
    ASSERT_EQ(Decode(Encode(p)), kDecodeSizeChange);
    EXPECT_EQ(d_->cur_buffer, 0);
    EXPECT_EQ(d_->frame_count, 0);
    EXPECT_TRUE(BordersGrey(d_->planes[0]));
    EXPECT_EQ(Mismatches(d_->planes[0], ExpectedPicture(176, 144)), 0);
}

// Pictures without macroblocks hand out the buffer as it is and switch.
TEST_F(FrameTest, PicturesWithoutMacroblocks) {
    Open(176, 144);
    const PicturePlan intra = FlatPicture(176, 144);
    PicturePlan empty;
    empty.type = 3;
    ASSERT_EQ(Decode(Encode(intra)), 0);
    ASSERT_EQ(Decode(Encode(empty)), 0);
    EXPECT_EQ(planes_, d_->planes[1]);
    EXPECT_EQ(luma_stride_, 208);
    EXPECT_EQ(d_->cur_buffer, 0);
    EXPECT_EQ(Mismatches(planes_, ExpectedPicture(176, 144)), 0);
    ASSERT_EQ(Decode(Encode(empty)), 0);
    EXPECT_EQ(planes_, d_->planes[0]);
    EXPECT_EQ(d_->cur_buffer, 1);
    EXPECT_EQ(d_->frame_count, 3);
    EXPECT_EQ(Mismatches(planes_, Expect(intra)), 0);
}

TEST_F(FrameTest, ConsecutiveIntraPicturesAlternateBuffers) {
    Open(176, 144);
    const PicturePlan a = RandomPicture(176, 144, 0, 5);
    const PicturePlan b = RandomPicture(176, 144, 1, 6);
    ASSERT_EQ(Decode(Encode(a)), 0);
    ASSERT_EQ(Decode(Encode(b)), 0);
    EXPECT_EQ(planes_, d_->planes[1]);
    EXPECT_EQ(d_->cur_buffer, 0);
    EXPECT_EQ(d_->frame_count, 2);
    EXPECT_EQ(Mismatches(d_->planes[0], Expect(a)), 0);
    EXPECT_EQ(Mismatches(d_->planes[1], Expect(b)), 0);
}

TEST_F(FrameTest, DeblockingMethodChangesNoPicture) {
    Open(176, 144);
    const std::vector<uint8_t> frame = Encode(RandomPicture(176, 144, 0, 8));
    ASSERT_EQ(Decode(frame), 0);
    std::vector<unsigned char> before(planes_[0] - LumaOriginOffset(176),
                                      planes_[0] - LumaOriginOffset(176) + 176 * 208);
    EXPECT_EQ(SetDeblockingMethod(d_, 2), 0);
    ASSERT_EQ(Decode(frame), 0);
    ASSERT_EQ(Decode(frame), 0);
    EXPECT_EQ(std::vector<unsigned char>(planes_[0] - LumaOriginOffset(176),
                                         planes_[0] - LumaOriginOffset(176) + 176 * 208),
              before);
}

// Every cut of a frame fails with a reader error (or 30 / 12 while the
// header is incomplete), stores nothing, and leaves the reference alone.
TEST_F(FrameTest, EveryTruncation) {
    Open(100, 50);
    PicturePlan p = RandomPicture(100, 50, 1, 9);
    p.escape = true;
    const std::vector<uint8_t> frame = Encode(p);
    BitWriter header;
    WriteHeader(header, p);
    for (size_t n = 0; n < frame.size(); ++n) {
        const int result = Decode(frame, n);
        if (n <= 2)
            EXPECT_EQ(result, kDecodeInvalid) << n;
        else if (n * 8 >= header.bits())
            EXPECT_TRUE(result == kDecodeOutOfData || result == kDecodeInvalid)
                << n << ": " << result;
        else
            EXPECT_TRUE(result == kDecodeOutOfData || result == kDecodeInvalid ||
                        result == kDecodeSizeChange)
                << n << ": " << result;
        EXPECT_EQ(d_->cur_buffer, 0);
        EXPECT_EQ(d_->frame_count, 0);
        // A header cut short before the size check leaves its error pending.
        GetLastFifoError(d_->fifo);
    }
    ASSERT_EQ(Decode(frame), 0);
    EXPECT_EQ(Mismatches(planes_, Expect(p)), 0);
}

// Builds a frame whose last macroblock is preceded by enough stuffing codes
// that `cut_before` (0: its MCBPC, 1: its V block) starts on a byte
// boundary, and cuts it there.
std::vector<uint8_t> CutBeforeLastMacroblockPart(PicturePlan p, int cut_before, size_t* cut) {
    for (int stuffing = 0; stuffing <= 8; ++stuffing) {
        BitWriter w;
        WriteHeader(w, p);
        for (size_t i = 0; i + 1 < p.mbs.size(); ++i)
            WriteMacroblock(w, p.mbs[i], p.version, p.escape);
        for (int s = 0; s < stuffing; ++s)
            w.PutCode(mcbpc_intra, kMcbpcIntraStuffing);
        const MacroblockPlan& last = p.mbs.back();
        if (cut_before == 1) {
            w.PutCode(mcbpc_intra, last.mcbpc).PutCode(cbpy_vlc, last.cbpy);
            if (last.mcbpc & 4)
                w.Put(last.dquant, 2);
            for (int b = 0; b < 5; ++b)
                WriteBlock(w, last.blocks[b], BlockCoded(last, b), p.version, p.escape);
        }
        if (w.bits() % 8 == 0 && (cut_before == 1 || stuffing > 0)) {
            *cut = w.bits() / 8;
            if (cut_before == 1)
                WriteBlock(w, last.blocks[5], BlockCoded(last, 5), p.version, p.escape);
            else
                WriteMacroblock(w, last, p.version, p.escape);
            return w.Take();
        }
    }
    ADD_FAILURE() << "no alignment found";
    return {};
}

TEST_F(FrameTest, EndsOfData) {
    struct Case {
        const char* name;
        int last_mcbpc;
        int cut_before;
        int result;
    };
    const Case cases[] = {
        // The last read is V's INTRADC.
        {"V uncoded, cut before V", 0, 1, 4},
        // V's INTRADC fails, then its TCOEF lookup meets only zeros.
        {"V coded, cut before V", 1, 1, 12},
        // The walk ends as soon as the lookup after the stuffing fails.
        {"stuffing at the end of data", 0, 0, 12},
        {"stuffing at the end of data after chroma-coded macroblocks", 3, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (d_ != nullptr)
            H263DecompressClose(d_);
        Open(176, 144);
        PicturePlan p = RandomPicture(176, 144, 0, 21);
        for (auto& mb : p.mbs) {
            mb.mcbpc = c.last_mcbpc;
            mb.stuffing = 0;
        }
        size_t cut = 0;
        const std::vector<uint8_t> frame = CutBeforeLastMacroblockPart(p, c.cut_before, &cut);
        ASSERT_EQ(Decode(frame, cut), c.result);
        EXPECT_EQ(d_->cur_buffer, 0);
        EXPECT_EQ(d_->frame_count, 0);
        // Everything before the cut decoded as coded.
        PicturePlan before = p;
        before.mbs.pop_back();
        ExpectedPicture e = Expect(before);
        if (c.cut_before == 1) {
            // The last macroblock's blocks up to U are complete; its V block
            // reads INTRADC 0 and, when coded, ends at the failed lookup.
            PicturePlan whole = p;
            whole.mbs.back().blocks[5] = BlockPlan{0, {}};
            whole.mbs.back().mcbpc &= ~1;
            e = Expect(whole);
        }
        EXPECT_EQ(Mismatches(d_->planes[0], e), 0);
        // The frame decodes in full afterwards.
        ASSERT_EQ(Decode(frame), 0);
        EXPECT_EQ(Mismatches(planes_, Expect(p)), 0);
    }
}

// The holders start every picture at 0: a failed lookup in the first
// macroblock decodes as MCBPC 0 (no chroma coded) and CBPY 0, whatever the
// previous picture ended with.
TEST_F(FrameTest, HoldersStartEveryPictureAtZero) {
    Open(32, 16);
    PicturePlan first;
    first.width = 32;
    first.height = 16;
    for (int i = 0; i < 2; ++i) {
        MacroblockPlan mb;
        mb.mcbpc = 3;
        mb.cbpy = 15;
        for (auto& b : mb.blocks)
            b.events = {{1, 0, 2}};
        first.mbs.push_back(mb);
    }
    ASSERT_EQ(Decode(Encode(first)), 0);

    // First macroblock: MCBPC and CBPY both fail on 0000 0001, which then
    // reads as the first INTRADC.
    BitWriter w;
    WriteHeader(w, first);
    const unsigned dcs[6] = {0x01, 0x20, 0x40, 0x60, 0x80, 0xa0};
    for (unsigned dc : dcs)
        w.Put(dc, 8);
    MacroblockPlan second;
    second.blocks[0].intradc = 9;
    WriteMacroblock(w, second, 0, false);
    ASSERT_EQ(Decode(w.Take()), kDecodeInvalid);

    PicturePlan expected = first;
    expected.mbs[0].mcbpc = 0;
    expected.mbs[0].cbpy = 0;
    for (int b = 0; b < 6; ++b)
        expected.mbs[0].blocks[b].intradc = dcs[b];
    expected.mbs[1] = second;
    EXPECT_EQ(Mismatches(d_->planes[1], Expect(expected)), 0);
    EXPECT_EQ(d_->cur_buffer, 1);
}

// An invalid code in the middle of a picture: nothing is consumed, the held
// value stays, the picture decodes to its end and the frame returns 12.
TEST_F(FrameTest, InvalidCodesInTheMiddle) {
    Open(48, 16);
    PicturePlan p;
    p.width = 48;
    p.height = 16;
    p.quant = 6;
    for (int i = 0; i < 3; ++i) {
        MacroblockPlan mb;
        mb.mcbpc = 2;  // U coded
        mb.cbpy = 0;
        mb.blocks[4].intradc = static_cast<unsigned>(50 + i);
        mb.blocks[4].events = {{1, 1, 1}};
        p.mbs.push_back(mb);
    }
    // Macroblock 1: CBPY is the invalid 00000; the held CBPY 0 applies and
    // the zeros become luma INTRADCs. Macroblock 2: U's events are replaced by
    // nine 0 bits, which start no TCOEF code; the zero byte is V's INTRADC.
    BitWriter w;
    WriteHeader(w, p);
    WriteMacroblock(w, p.mbs[0], 0, false);
    w.PutCode(mcbpc_intra, 2);
    for (int b = 0; b < 4; ++b)
        w.Put(0, 8);
    WriteBlock(w, p.mbs[1].blocks[4], true, 0, false);
    w.Put(7, 8);
    w.PutCode(mcbpc_intra, 2).PutCode(cbpy_vlc, 0);
    for (int b = 0; b < 4; ++b)
        w.Put(30, 8);
    w.Put(52, 8);  // U's INTRADC, no events
    w.Put(0, 8);   // V's INTRADC; with the next 0 bit it is no TCOEF code
    w.Put(0, 1);
    ASSERT_EQ(Decode(w.Take()), kDecodeInvalid);

    PicturePlan expected = p;
    for (int b = 0; b < 4; ++b)
        expected.mbs[1].blocks[b].intradc = 0;
    expected.mbs[1].blocks[5].intradc = 7;
    MacroblockPlan& third = expected.mbs[2];
    third.mcbpc = 2;
    for (int b = 0; b < 4; ++b)
        third.blocks[b].intradc = 30;
    third.blocks[4].events = {{1, 0, 0}};  // the failed lookup: a zero coefficient
    third.blocks[5].intradc = 0;
    EXPECT_EQ(Mismatches(d_->planes[0], Expect(expected)), 0);
}

}  // namespace
