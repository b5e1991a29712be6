// The decoder adapter: the host's decode record (prefix byte, deblocking
// request, expected sizes, pixels), size changes, queries and blits.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <vector>

#include "color/ColorContext.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/QuorvaneCodec.h"
#include "tests/host/TestFrames.h"
#include "tests/host/TestRecords.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Forwards to a counting allocator until told to refuse every request.
struct GatedAllocator {
    // base has to stay the first member, because Self casts its address back to the whole object.
    // It also points at ops inside the same object, so a copy of a GatedAllocator would still use
    // the function table of the one it was copied from.
    IAllocator base;
    IAllocatorFunctions ops;
    CountingAllocator* inner;
    bool refuse;

    explicit GatedAllocator(CountingAllocator* allocator)
        : base{&ops}, ops{New, ZeroNew, Delete}, inner(allocator), refuse(false) {}
    IAllocator* get() { return &base; }

    static GatedAllocator* Self(IAllocator* a) { return reinterpret_cast<GatedAllocator*>(a); }
    static void* New(IAllocator* a, unsigned long size) {
        GatedAllocator* s = Self(a);
        // A refused request returns null, as when memory has run out. Otherwise the call goes on
        // with the inner allocator's own handle, not with a, because the inner functions expect to
        // find their own object behind it.
        return s->refuse ? nullptr : s->inner->get()->functions->New(s->inner->get(), size);
    }
    static void* ZeroNew(IAllocator* a, unsigned long size) {
        GatedAllocator* s = Self(a);
        return s->refuse ? nullptr : s->inner->get()->functions->ZeroNew(s->inner->get(), size);
    }
    static void Delete(IAllocator* a, void* block) {
        // Frees are forwarded whatever refuse says, so an adapter can still drop its old context
        // while the gate is shut, and the inner allocator's block count stays right.
        GatedAllocator* s = Self(a);
        s->inner->get()->functions->Delete(s->inner->get(), block);
    }
};

class AdapterTest : public ::testing::Test {
protected:
    // The adapter sits in an optional so that a test can destroy it and build another with a
    // different allocator or with a failing first open.
    void SetUp() override { adapter.emplace(allocator.get()); }
    void TearDown() override {
        // The adapter goes first: the blocks of its context count as live until then.
        adapter.reset();
        EXPECT_EQ(allocator.live_blocks(), 0u);
        EXPECT_EQ(allocator.bad_deletes(), 0u);
    }

    // The current context's picture and size as its outputs read them.
    ContextPicture_t Picture() const { return ContextPictureOf(adapter->Context()); }
    int DeblockingMethod() const {
        // The record needs its size of 8 or the context refuses the query. The -1 is what a query
        // that wrote nothing would return.
        DecompressSettings_t settings{8, -1};
        EXPECT_EQ(DecompressGetSettings(adapter->Context(), &settings), 0);
        return settings.deblocking_method;
    }
    int Decode(const TestPicture& picture, int32_t deblocking = 0) {
        // The frame is embedded, so it has no prefix byte, and no pixels are asked for, so a size
        // change is followed within the call. The default request 0 leaves the deblocking method
        // alone. Success is 1 here, whereas the context's own DecompressFrame returns 0 for it.
        DecodeCall call(BuildTestFrame(picture), true);
        call.record.deblocking = deblocking;
        return adapter->DecompressFrame(&call.record);
    }
    uint32_t Pixel32(int x, int y) {
        uint32_t pixel = 0;
        IVideoBlitTo32SingleStruct at{x, y, &pixel};
        EXPECT_EQ(adapter->BlitTo32Single(&at), 1);
        return pixel;
    }

    // Declared before the adapter and so destroyed after it: the adapter's context gives its
    // blocks back to this object.
    CountingAllocator allocator;
    std::optional<QuorvaneVideoDecompressor> adapter;
};

TEST_F(AdapterTest, SubTypeIs2ForIndex0AndFlushAnswers1) {
    const struct {
        unsigned long index;
        int expected;
    } cases[] = {{0, 2}, {1, -1}, {2, -1}, {ULONG_MAX, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(adapter->CodecSubType(c.index), c.expected) << c.index;
    EXPECT_EQ(adapter->FlushAfterSeek(), 1);
}

TEST_F(AdapterTest, StartsWithA128x96ContextAndNoPicture) {
    ASSERT_NE(adapter->Context(), nullptr);
    EXPECT_EQ(Picture().width, 128);
    EXPECT_EQ(Picture().height, 96);
    EXPECT_EQ(Picture().planes[0], nullptr);
}

TEST_F(AdapterTest, PrefixByteIsCheckedAndSkipped) {
    // A prefix is accepted when its high four bits are not all zero: 0x0F fails, 0x10 passes, and
    // the low bits make no difference, as 0x1F shows. An empty record has no prefix to check and
    // is refused.
    const std::vector<uint8_t> frame = BuildTestFrame(TestPictureOfCode(kSize128x96));
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    } cases[] = {
        {"0x00", WithPrefix(0x00, frame), false},
        {"0x0F", WithPrefix(0x0F, frame), false},
        {"empty", {}, false},
        {"0x10", WithPrefix(0x10, frame), true},
        {"0x1F", WithPrefix(0x1F, frame), true},
        {"0xF0", WithPrefix(0xF0, frame), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeCall call(c.bytes, false);
        call.width = call.height = 77;
        // Saved before the call, because an accepted prefix is stepped over in the record itself:
        // data moves on by one byte and data_size drops by one. Such a record cannot be handed in
        // a second time as it is.
        const uint32_t size = call.record.data_size;
        EXPECT_EQ(adapter->DecompressFrame(&call.record), c.accepted ? 1 : 0);
        EXPECT_EQ(call.record.data, call.bytes.data() + (c.accepted ? 1 : 0));
        EXPECT_EQ(call.record.data_size, c.accepted ? size - 1 : size);
        EXPECT_EQ(call.flag, !c.accepted);
        // A refused prefix ends the call before any header is read, so the host's sizes stay at
        // 77. A frame that fails later has its header's sizes stored, see
        // RefusedFrameStillStoresTheSizesOfItsHeader.
        EXPECT_EQ(call.width, c.accepted ? 128u : 77u);
        EXPECT_EQ(call.height, c.accepted ? 96u : 77u);
    }
}

TEST_F(AdapterTest, EmbeddedFrameIsDecodedFromItsFirstByte) {
    DecodeCall call(BuildTestFrame(TestPictureOfCode(kSize128x96)), true);
    EXPECT_EQ(adapter->DecompressFrame(&call.record), 1);
    // An embedded frame has nothing to skip, so data and data_size are the same after the call,
    // unlike those of a prefixed frame.
    EXPECT_EQ(call.record.data, call.bytes.data());
    EXPECT_EQ(call.record.data_size, call.bytes.size());
    EXPECT_FALSE(call.flag);
}

TEST_F(AdapterTest, First176x144FrameDecodesInOneCallWithoutPixels) {
    const TestPicture picture = TestPictureOfCode(kSize176x144, kPictureIntra, 2);
    DecodeCall call(WithPrefix(0x10, BuildTestFrame(picture)), false);
    // The adapter starts with a 128x96 context. With no pixel buffer to fit, it replaces that
    // context and decodes the frame in the same call, so the host need not send it twice.
    EXPECT_EQ(adapter->DecompressFrame(&call.record), 1);
    EXPECT_EQ(call.height, 144u);
    EXPECT_EQ(call.width, 176u);
    ASSERT_NE(adapter->Context(), nullptr);
    EXPECT_EQ(Picture().width, 176);
    EXPECT_EQ(Picture().height, 144);
    for (int x : {0, 17, 100, 175})
        EXPECT_EQ(Pixel32(x, 143), TestColourAt(picture, x, 143).argb) << x;
}

TEST_F(AdapterTest, SizeChangeWithPixelsNeedsTheHostsNewSizes) {
    const TestPicture picture = TestPictureOfCode(kSize176x144, kPictureIntra, 4);
    std::vector<uint8_t> image;
    DecodeCall stale(BuildTestFrame(picture), true);
    // The host still believes in 128x96 while the header says 176x144. Writing the new picture
    // into a buffer laid out for the old size would go wrong, so the call fails, keeps the host's
    // sizes and leaves the 0x5A fill of the image alone.
    stale.WantPixels(image, 128, 96);
    EXPECT_EQ(adapter->DecompressFrame(&stale.record), 0);
    EXPECT_EQ(stale.width, 128u);
    EXPECT_EQ(stale.height, 96u);
    EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0x5A));
    EXPECT_EQ(Picture().width, 128);  // nothing decoded, no new context
    EXPECT_EQ(Picture().planes[0], nullptr);

    DecodeCall fresh(BuildTestFrame(picture), true);
    fresh.WantPixels(image, 176, 144);
    EXPECT_EQ(adapter->DecompressFrame(&fresh.record), 1);
    EXPECT_EQ(fresh.width, 176u);
    EXPECT_EQ(fresh.height, 144u);
    EXPECT_TRUE(ImageShows(image, fresh.record.row_bytes, picture));
}

TEST_F(AdapterTest, PixelsNeedMatchingSizesEvenWithoutSizeChange) {
    const TestPicture picture = TestPictureOfCode(kSize128x96);
    std::vector<uint8_t> image;
    const struct {
        uint32_t width, height;
        int expected;
    } cases[] = {{128, 95, 0}, {127, 96, 0}, {96, 128, 0}, {128, 96, 1}};
    // The context already has the right size here, so it is the host's sizes alone that decide.
    // Being off by one in either direction or having the two swapped is enough for a refusal, and
    // the sizes passed in are not corrected.
    for (const auto& c : cases) {
        DecodeCall call(BuildTestFrame(picture), true);
        call.WantPixels(image, c.width, c.height);
        EXPECT_EQ(adapter->DecompressFrame(&call.record), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(call.width, c.width);
        EXPECT_EQ(call.height, c.height);
    }
}

TEST_F(AdapterTest, DeblockingRequestSelectsTheMethodFromBits1To3) {
    const TestPicture picture = TestPictureOfCode(kSize128x96);
    // The method comes from (request >> 1) & 7: 0 gives method 0, 1 gives 1, and 2 to 7 give 2.
    // For 0x13 that is 9 & 7 = 1, hence method 1; for 0x10 it is 8 & 7 = 0; -1 has all bits set
    // and gives 7, hence 2.
    const struct {
        int32_t request;
        int method;
    } cases[] = {{1, 0},  {0x10, 0}, {2, 1},  {3, 1},  {0x13, 1}, {4, 2},  {5, 2},  {6, 2},
                 {7, 2},  {8, 2},    {9, 2},  {10, 2}, {11, 2},   {12, 2}, {13, 2}, {14, 2},
                 {-1, 2}, {-16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Start from a method the request must change.
        ASSERT_EQ(Decode(picture, c.method == 2 ? 2 : 4), 1);
        // The primer 2 sets method 1 and is used where 2 is expected; the primer 4 sets method 2
        // and is used where 0 or 1 is expected. The request under test therefore has to make a
        // change to pass.
        ASSERT_NE(DeblockingMethod(), c.method);
        EXPECT_EQ(Decode(picture, c.request), 1);
        EXPECT_EQ(DeblockingMethod(), c.method);
    }
}

TEST_F(AdapterTest, DeblockingRequest0KeepsTheMethod) {
    const TestPicture picture = TestPictureOfCode(kSize128x96);
    // The primers leave methods 1 and 2. Request 0 must not be read as "method 0", which is what
    // request 1 asks for, although bits 1 to 3 are zero in both.
    for (int32_t primer : {2, 4}) {
        ASSERT_EQ(Decode(picture, primer), 1);
        int method = DeblockingMethod();
        EXPECT_EQ(Decode(picture, 0), 1);
        EXPECT_EQ(DeblockingMethod(), method);
    }
}

TEST_F(AdapterTest, ContextOpenedForASizeChangeStartsWithTheDefaultMethod) {
    ASSERT_EQ(Decode(TestPictureOfCode(kSize128x96), 4), 1);
    ASSERT_EQ(DeblockingMethod(), 2);
    // This frame carries request 4 as well, yet the method reads 0 afterwards: neither the old
    // context's method nor the request of the frame that caused the change carries over to the new
    // context.
    EXPECT_EQ(Decode(TestPictureOfCode(kSize176x144), 4), 1);
    EXPECT_EQ(Picture().width, 176);
    EXPECT_EQ(DeblockingMethod(), 0);
}

TEST_F(AdapterTest, GetFrameDimensionsReadsTheFrameAfterThePrefix) {
    const std::vector<uint8_t> frame = BuildTestFrame(TestPictureOfCode(kSize176x144));
    // Result 1 means that the query was answered, not that a size was found: an unreadable header
    // gives 1 with 0 x 0. Embedded frames and bad prefixes give 0 and leave the host's sizes
    // alone.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool embedded;
        int result;
        uint32_t width, height;
    } cases[] = {
        {"embedded", frame, true, 0, 77, 77},
        {"prefix 0x0F", WithPrefix(0x0F, frame), false, 0, 77, 77},
        {"empty", {}, false, 0, 77, 77},
        {"prefix 0x10", WithPrefix(0x10, frame), false, 1, 176, 144},
        {"unreadable header", {0x10, 0xFF, 0xFF, 0xFF}, false, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeCall call(c.bytes, c.embedded);
        call.width = call.height = 77;
        const uint32_t size = call.record.data_size;
        EXPECT_EQ(adapter->GetFrameDimensions(&call.record), c.result);
        EXPECT_EQ(call.width, c.width);
        EXPECT_EQ(call.height, c.height);
        // Unlike DecompressFrame, the query skips the prefix without moving data or data_size, so
        // the record still describes the whole frame afterwards.
        EXPECT_EQ(call.record.data, call.bytes.data());
        EXPECT_EQ(call.record.data_size, size);
        EXPECT_TRUE(call.flag);
    }
    EXPECT_EQ(Picture().width, 128);  // a query decodes nothing
}

// A header cut short leaves an error in the reader that parses it; a query
// must not leave it for the host's next frame, which would then fail.
TEST_F(AdapterTest, QueriesOfACutHeaderLeaveTheNextFrameAlone) {
    // The three bytes hold 24 bits. The start code takes 17 and the version 5, which leaves 2 bits
    // for the 8-bit field that comes next, so the parse runs out there.
    const std::vector<uint8_t> cut = {0x00, 0x00, 0x80};  // start code, version, then nothing
    const std::vector<uint8_t> prefixed = WithPrefix(0x10, cut);
    const struct {
        const char* what;
        std::function<void()> query;
    } cases[] = {
        {"GetFrameDimensions",
         [&] {
             DecodeCall call(prefixed, false);
             EXPECT_EQ(adapter->GetFrameDimensions(&call.record), 1);
             EXPECT_EQ(call.width, 0u);
             EXPECT_EQ(call.height, 0u);
         }},
        {"EmbeddedIsKeyFrame",
         [&] { EXPECT_EQ(adapter->EmbeddedIsKeyFrame(cut.data(), cut.size(), false), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first decode makes sure that a working context exists before the query. The decode
        // after it has the same size, so it runs in that same context and would meet any error
        // left in its reader.
        ASSERT_EQ(Decode(TestPictureOfCode(kSize128x96)), 1);
        c.query();
        EXPECT_EQ(Decode(TestPictureOfCode(kSize128x96)), 1);
    }
}

TEST_F(AdapterTest, KeyFrameIsPictureType0) {
    TestPicture inter = TestPictureOfCode(kSize128x96);
    inter.type = kPictureInter;
    // Three zero bytes hold no complete start code and still count as a key frame. The 352x288
    // picture is larger than the 128x96 context, which does not matter to a query that reads only
    // the picture type.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int expected;
    } cases[] = {
        {"three zero bytes", {0, 0, 0}, 1},
        {"intra picture", BuildTestFrame(TestPictureOfCode(kSize352x288)), 1},
        {"inter picture", BuildTestFrame(inter), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adapter->EmbeddedIsKeyFrame(c.bytes.data(), c.bytes.size(), true), c.expected)
            << c.what;
}

TEST_F(AdapterTest, RefusedFrameStillStoresTheSizesOfItsHeader) {
    std::vector<uint8_t> frame = BuildTestFrame(TestPictureOfCode(kSize128x96));
    // Half a frame still has a complete header. The sizes are stored from it before the macroblock
    // data runs out, so sizes that changed are no sign of a decoded picture.
    frame.resize(frame.size() / 2);
    DecodeCall call(frame, true);
    call.width = call.height = 77;
    EXPECT_EQ(adapter->DecompressFrame(&call.record), 0);
    EXPECT_EQ(call.width, 128u);
    EXPECT_EQ(call.height, 96u);
}

TEST_F(AdapterTest, BlitTo16MapsEveryFormatBut5And6To4) {
    ASSERT_EQ(Decode(TestPictureOfCode(kSize128x96)), 1);  // macroblock 0 is grey 128
    // Grey 128 is converted to 130 in each channel. Format 5 packs it as 5-6-5: 16, 32, 16 make
    // 0x8410. Format 4 packs 5-5-5: three times 16 make 0x4210. Format 6 packs 4-4-4-4 with full
    // alpha: 0xF888. Every other value tried falls back to format 4.
    const struct {
        int32_t format;
        uint16_t pixel;
    } cases[] = {{4, 0x4210}, {5, 0x8410}, {6, 0xF888},     {7, 0x4210},
                 {0, 0x4210}, {3, 0x4210}, {-1, 0x4210}, {INT32_MAX, 0x4210}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        uint16_t run[2] = {0, 0};
        IVideoBlitTo16Struct r{1, 2, 2, run, c.format};
        EXPECT_EQ(adapter->BlitTo16(&r), 1);
        EXPECT_EQ(run[0], c.pixel);
        EXPECT_EQ(run[1], c.pixel);
        uint16_t one = 0;
        IVideoBlitTo16SingleStruct s{3, 4, &one, c.format};
        EXPECT_EQ(adapter->BlitTo16Single(&s), 1);
        EXPECT_EQ(one, c.pixel);
    }
}

// Before the first picture the blitters answer with their missing-picture
// pixels wherever the request points.
TEST_F(AdapterTest, BlitsBeforeTheFirstPictureGiveBlackOrZero) {
    // With no picture there is no range check: x = -5 and y = -3 are answered with 1 and so is a
    // count of 0. Once a picture exists, the same requests fail, as the next test shows.
    const struct {
        int32_t x, y, count;
    } cases[] = {{0, 0, 4}, {-5, 0, 2}, {1000, -3, 3}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        std::vector<uint32_t> run32(6, 7);
        std::vector<uint16_t> run16(6, 7);
        IVideoBlitTo32Struct r32{c.x, c.y, c.count, run32.data()};
        // Format 6 has alpha bits, yet the 16-bit pixel without a picture is plain 0, whereas the
        // 32-bit one is opaque black.
        IVideoBlitTo16Struct r16{c.x, c.y, c.count, run16.data(), 6};
        EXPECT_EQ(adapter->BlitTo32(&r32), 1);
        EXPECT_EQ(adapter->BlitTo16(&r16), 1);
        for (int i = 0; i < 6; ++i) {
            // Exactly count entries are written; the rest of the six must keep their 7.
            EXPECT_EQ(run32[i], i < c.count ? 0xFF000000u : 7u) << i;
            EXPECT_EQ(run16[i], i < c.count ? 0u : 7u) << i;
        }
        uint32_t one32 = 7;
        uint16_t one16 = 7;
        IVideoBlitTo32SingleStruct s32{c.x, c.y, &one32};
        IVideoBlitTo16SingleStruct s16{c.x, c.y, &one16, 4};
        EXPECT_EQ(adapter->BlitTo32Single(&s32), 1);
        EXPECT_EQ(adapter->BlitTo16Single(&s16), 1);
        EXPECT_EQ(one32, 0xFF000000u);
        EXPECT_EQ(one16, 0u);
    }
}

TEST_F(AdapterTest, RunBlitsOutsideThePictureWriteNothing) {
    const TestPicture picture = TestPictureOfCode(kSize128x96, kPictureIntra, 3);
    ASSERT_EQ(Decode(picture), 1);
    // A run is inside when x and y are not negative, y is below 96, count is at least 1 and x +
    // count is at most 128: 126 + 2 passes, 127 + 2 does not. A run that is only partly outside is
    // refused as a whole, not clipped.
    const struct {
        int32_t x, y, count;
        bool inside;
    } cases[] = {
        {-1, 0, 2, false},  {0, -1, 1, false},       {0, 96, 1, false},
        {0, 0, 0, false},   {0, 0, -4, false},       {127, 0, 2, false},
        {128, 0, 1, false}, {INT32_MAX, 0, 2, false}, {0, 0, 129, false},
        {0, 0, 128, true},  {126, 95, 2, true},      {127, 95, 1, true},
        {33, 50, 17, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " count " << c.count);
        // The buffers have 130 entries so that even the refused run of 129 would fit, and a wrong
        // write would show as a lost 7. For x = INT32_MAX a 32-bit x + count would wrap to a
        // negative number and look inside, so the range check must not rely on that sum.
        std::vector<uint32_t> run32(130, 7);
        std::vector<uint16_t> run16(130, 7);
        IVideoBlitTo32Struct r32{c.x, c.y, c.count, run32.data()};
        IVideoBlitTo16Struct r16{c.x, c.y, c.count, run16.data(), 5};
        EXPECT_EQ(adapter->BlitTo32(&r32), c.inside ? 1 : 0);
        EXPECT_EQ(adapter->BlitTo16(&r16), c.inside ? 1 : 0);
        for (int i = 0; i < 130; ++i) {
            if (c.inside && i < c.count) {
                const TestColour& colour = TestColourAt(picture, c.x + i, c.y);
                EXPECT_EQ(run32[i], colour.argb) << i;
                EXPECT_EQ(run16[i], colour.rgb565) << i;
            } else {
                EXPECT_EQ(run32[i], 7u) << i;
                EXPECT_EQ(run16[i], 7u) << i;
            }
        }
    }
}

TEST_F(AdapterTest, SinglePixelBlitsOutsideThePictureWriteNothing) {
    const TestPicture picture = TestPictureOfCode(kSize128x96, kPictureIntra, 1);
    ASSERT_EQ(Decode(picture), 1);
    // The limits are the same as for runs, with 127,95 as the last valid pixel. INT32_MIN covers a
    // coordinate far below zero.
    const struct {
        int32_t x, y;
        bool inside;
    } cases[] = {{-1, 0, false},  {0, -1, false},  {128, 0, false},      {0, 96, false},
                 {INT32_MIN, 5, false}, {0, 0, true}, {127, 95, true}, {64, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        uint32_t one32 = 7;
        uint16_t one16 = 7;
        IVideoBlitTo32SingleStruct s32{c.x, c.y, &one32};
        IVideoBlitTo16SingleStruct s16{c.x, c.y, &one16, 6};
        EXPECT_EQ(adapter->BlitTo32Single(&s32), c.inside ? 1 : 0);
        EXPECT_EQ(adapter->BlitTo16Single(&s16), c.inside ? 1 : 0);
        EXPECT_EQ(one32, c.inside ? TestColourAt(picture, c.x, c.y).argb : 7u);
        EXPECT_EQ(one16, c.inside ? TestColourAt(picture, c.x, c.y).argb4444 : 7u);
    }
}

TEST_F(AdapterTest, DecodingAndBlittingAllocateNothing) {
    const TestPicture picture = TestPictureOfCode(kSize176x144, kPictureIntra, 5);
    ASSERT_EQ(Decode(picture), 1);  // the size change allocates
    const unsigned long before = allocator.requests();
    std::vector<uint8_t> image;
    // Each round does what a host does for a frame: ask for the size, decode into its image, blit
    // a row. The vectors built on the way do not come from the fixture's allocator and so do not
    // count.
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> bytes = WithPrefix(0x30, BuildTestFrame(picture));
        // The query and the decode get separate records, because the decode moves its record past
        // the prefix.
        DecodeCall query(bytes, false);
        ASSERT_EQ(adapter->GetFrameDimensions(&query.record), 1);
        DecodeCall call(bytes, false);
        call.WantPixels(image, 176, 144);
        ASSERT_EQ(adapter->DecompressFrame(&call.record), 1);
        uint32_t run[176];
        IVideoBlitTo32Struct r{0, 10, 176, run};
        ASSERT_EQ(adapter->BlitTo32(&r), 1);
    }
    EXPECT_EQ(allocator.requests(), before);
}

// Without a context every query and blit answers 0 and writes nothing.
void ExpectNoContextAnswers(QuorvaneVideoDecompressor* adapter, const std::vector<uint8_t>& frame) {
    // A failed ASSERT returns from this helper only, not from the test that called it. It comes
    // first because the answers below mean something only while there is no context. The frame is
    // passed without a prefix, and the helper adds one for the query.
    ASSERT_EQ(adapter->Context(), nullptr);
    DecodeCall query(WithPrefix(0x10, frame), false);
    query.width = query.height = 77;
    EXPECT_EQ(adapter->GetFrameDimensions(&query.record), 0);
    EXPECT_EQ(query.width, 77u);
    EXPECT_EQ(query.height, 77u);
    EXPECT_EQ(adapter->EmbeddedIsKeyFrame(frame.data(), frame.size(), false), 0);
    // With a context the same three zero bytes count as a key frame, so the 0 here comes from the
    // missing context and not from the data.
    const uint8_t zeros[3] = {0, 0, 0};
    EXPECT_EQ(adapter->EmbeddedIsKeyFrame(zeros, 3, false), 0);
    // The fill differs from opaque black and from 0, the pixels that a context without a picture
    // would write, so the two situations cannot be confused.
    constexpr uint32_t kCanary32 = 0xA5A5A5A5u;
    constexpr uint16_t kCanary16 = 0xA5A5;
    uint32_t p32[2] = {kCanary32, kCanary32};
    uint16_t p16[2] = {kCanary16, kCanary16};
    IVideoBlitTo32Struct r32{0, 0, 2, p32};
    IVideoBlitTo32SingleStruct s32{0, 0, p32};
    IVideoBlitTo16Struct r16{0, 0, 2, p16, 4};
    IVideoBlitTo16SingleStruct s16{0, 0, p16, 4};
    EXPECT_EQ(adapter->BlitTo32(&r32), 0);
    EXPECT_EQ(adapter->BlitTo32Single(&s32), 0);
    EXPECT_EQ(adapter->BlitTo16(&r16), 0);
    EXPECT_EQ(adapter->BlitTo16Single(&s16), 0);
    EXPECT_EQ(p32[0], kCanary32);
    EXPECT_EQ(p32[1], kCanary32);
    EXPECT_EQ(p16[0], kCanary16);
    EXPECT_EQ(p16[1], kCanary16);
    // These two answers are the same with and without a context.
    EXPECT_EQ(adapter->CodecSubType(0), 2);
    EXPECT_EQ(adapter->FlushAfterSeek(), 1);
    // None of the calls above may open a context; that is left to DecompressFrame.
    EXPECT_EQ(adapter->Context(), nullptr);
}

// A header announcing a size the decoder cannot open costs that frame: the
// adapter then holds no context, and the next DecompressFrame opens one at
// its own frame's size, whatever that is.
TEST_F(AdapterTest, FailedOpenLeavesNoContextUntilTheNextDecode) {
    const struct {
        const char* what;
        TestPicture next;
    } cases[] = {
        {"same size as before", TestPictureOfCode(kSize176x144, kPictureIntra, 2)},
        {"first size", TestPictureOfCode(kSize128x96, kPictureIntra, 3)},
        {"new size", TestPictureOfCode(kSize352x288, kPictureIntra, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round starts from a working 176x144 context, so the damaged frame always has one
        // to lose. In the first case the next frame has that same size and must still open a new
        // context rather than be taken for "no size change".
        ASSERT_EQ(Decode(TestPictureOfCode(kSize176x144)), 1);
        const std::vector<uint8_t> damaged = BuildTestFrame(TestPictureOfSize(5000, 4000));
        DecodeCall call(damaged, true);
        EXPECT_EQ(adapter->DecompressFrame(&call.record), 0);
        // The sizes from the header reach the host although no context could be opened at them.
        EXPECT_EQ(call.width, 5000u);
        EXPECT_EQ(call.height, 4000u);
        ExpectNoContextAnswers(&*adapter, damaged);

        EXPECT_EQ(Decode(c.next), 1);
        ASSERT_NE(adapter->Context(), nullptr);
        EXPECT_EQ(Picture().width, c.next.width);
        EXPECT_EQ(Picture().height, c.next.height);
        EXPECT_EQ(Pixel32(c.next.width - 1, c.next.height - 1),
                  TestColourAt(c.next, c.next.width - 1, c.next.height - 1).argb);
    }
}

// A host re-querying a failed frame whose header is cut short: the queries
// parse nothing without a context, and the header parse that opens the next
// context leaves nothing in its reader, so the next good frame decodes even
// when it has the size of the context that was there before.
TEST_F(AdapterTest, NoReaderErrorOfAFailedFrameReachesTheNextContext) {
    std::vector<uint8_t> cut = BuildTestFrame(TestPictureOfSize(5000, 4000));
    // Before the quantiser come 17 + 5 + 8 + 3 bits, two 16-bit sizes and 2 + 1 bits, 68 in all.
    // Its 5 bits end at 73, but 9 bytes hold only 72.
    cut.resize(9);  // ends inside the quantiser: the parse leaves error 4
    for (unsigned code : {kSize128x96, kSize176x144}) {
        const TestPicture good = TestPictureOfCode(code, kPictureIntra, 5);
        SCOPED_TRACE(good.width);
        ASSERT_EQ(Decode(good), 1);
        DecodeCall failed(WithPrefix(0x10, cut), false);
        EXPECT_EQ(adapter->DecompressFrame(&failed.record), 0);
        // The first failure already cost the adapter its context, so this call takes the other
        // path, the header parse that is made to open one. It fails again and must leave nothing
        // behind for the good frame below.
        DecodeCall again(cut, true);  // the host tries the frame once more
        EXPECT_EQ(adapter->DecompressFrame(&again.record), 0);
        DecodeCall query(WithPrefix(0x10, cut), false);  // and asks about it
        EXPECT_EQ(adapter->GetFrameDimensions(&query.record), 0);
        ExpectNoContextAnswers(&*adapter, cut);

        EXPECT_EQ(Decode(good), 1);
        EXPECT_EQ(Pixel32(good.width - 1, 0), TestColourAt(good, good.width - 1, 0).argb);
    }
}

// A host with a pixel buffer: the DecompressFrame after a failed open opens
// the context even though the host's sizes are stale, decodes nothing, and
// from then on the host learns the size and decodes as after any size change.
TEST_F(AdapterTest, AfterAFailedOpenAHostWithPixelsLearnsTheSizeAgain) {
    ASSERT_EQ(Decode(TestPictureOfCode(kSize128x96)), 1);
    DecodeCall damaged(BuildTestFrame(TestPictureOfSize(5000, 4000)), true);
    // The host passes no pixels here, so the announced size is tried at once and the failed open
    // leaves no context.
    ASSERT_EQ(adapter->DecompressFrame(&damaged.record), 0);
    ASSERT_EQ(adapter->Context(), nullptr);

    const TestPicture picture = TestPictureOfCode(kSize176x144, kPictureIntra, 3);
    const std::vector<uint8_t> frame = WithPrefix(0x10, BuildTestFrame(picture));
    std::vector<uint8_t> image;
    DecodeCall stale(frame, false);
    stale.WantPixels(image, 128, 96);
    // With a context in place, stale sizes would leave it as it is. With none, the open has to
    // come before the size check: GetFrameDimensions answers 0 without a context, so a host
    // refused first would have no way to learn the new size.
    EXPECT_EQ(adapter->DecompressFrame(&stale.record), 0);
    EXPECT_EQ(stale.width, 128u);
    EXPECT_EQ(stale.height, 96u);
    EXPECT_EQ(image, std::vector<uint8_t>(image.size(), 0x5A));
    ASSERT_NE(adapter->Context(), nullptr);
    EXPECT_EQ(Picture().width, 176);
    // The new context is still without a picture: the frame was used for its size only and has to
    // be sent again.
    EXPECT_EQ(Picture().planes[0], nullptr);

    DecodeCall query(frame, false);
    ASSERT_EQ(adapter->GetFrameDimensions(&query.record), 1);
    EXPECT_EQ(query.width, 176u);
    EXPECT_EQ(query.height, 144u);
    DecodeCall fresh(frame, false);
    // The sizes just learned are handed back, which is what lets the same frame pass the size
    // check now.
    fresh.WantPixels(image, query.width, query.height);
    EXPECT_EQ(adapter->DecompressFrame(&fresh.record), 1);
    EXPECT_TRUE(ImageShows(image, fresh.record.row_bytes, picture));
}

// Out of memory for a size change: no context until the next DecompressFrame,
// which opens one once memory is there again (a query alone does not).
TEST_F(AdapterTest, OpenRefusedForASizeChangeIsTriedAgainByTheNextDecode) {
    // The adapter from SetUp works on the plain allocator, so it is replaced by one that goes
    // through the gate. The gate forwards to the same counting allocator, and TearDown's block
    // counts still hold.
    adapter.reset();
    GatedAllocator gate(&allocator);
    adapter.emplace(gate.get());
    ASSERT_EQ(Decode(TestPictureOfCode(kSize128x96)), 1);

    gate.refuse = true;
    const TestPicture picture = TestPictureOfCode(kSize176x144, kPictureIntra, 1);
    // The 128x96 context is given up although its replacement could not be opened, so the adapter
    // is left with none rather than with one of the wrong size.
    EXPECT_EQ(Decode(picture), 0);
    EXPECT_EQ(Decode(picture), 0);  // still refused: still none
    const std::vector<uint8_t> frame = BuildTestFrame(picture);
    ExpectNoContextAnswers(&*adapter, frame);
    gate.refuse = false;
    // Memory is back, but the queries still answer 0 and open nothing, so the recovery below is
    // the work of the decode alone.
    ExpectNoContextAnswers(&*adapter, frame);

    EXPECT_EQ(Decode(picture), 1);
    ASSERT_NE(adapter->Context(), nullptr);
    EXPECT_EQ(Picture().width, 176);
    EXPECT_EQ(Pixel32(100, 100), TestColourAt(picture, 100, 100).argb);
    adapter.reset();  // before the gate goes
}

// The first context, opened when the adapter is made, may fail too: the
// first DecompressFrame then opens one at its frame's size.
TEST_F(AdapterTest, WithoutAFirstContextTheFirstDecodeOpensOne) {
    adapter.reset();
    // Set after the old adapter is gone and before the new one is built, so that the failure hits
    // the constructor's open. It does not last: the decode below opens a context from the same
    // allocator.
    allocator.FailAt(1);
    adapter.emplace(allocator.get());
    // 128x96 is also the size the adapter starts with, so it must go by the missing context and
    // not by a remembered size.
    const TestPicture picture = TestPictureOfCode(kSize128x96, kPictureIntra, 4);
    const std::vector<uint8_t> frame = BuildTestFrame(picture);
    ExpectNoContextAnswers(&*adapter, frame);

    EXPECT_EQ(Decode(picture), 1);
    ASSERT_NE(adapter->Context(), nullptr);
    EXPECT_EQ(Picture().width, 128);
    EXPECT_EQ(Pixel32(127, 95), TestColourAt(picture, 127, 95).argb);
}

// A header that cannot be read opens nothing: there is no size to open at.
TEST_F(AdapterTest, WithoutContextAnUnreadableHeaderOpensNothing) {
    adapter.reset();
    allocator.FailAt(1);
    adapter.emplace(allocator.get());
    ASSERT_EQ(adapter->Context(), nullptr);
    // Four bytes of ones contain no start code, so the parse finds no header at all.
    DecodeCall call({0xFF, 0xFF, 0xFF, 0xFF}, true);
    call.width = call.height = 77;
    EXPECT_EQ(adapter->DecompressFrame(&call.record), 0);
    // The sizes become 0 x 0 rather than staying at 77: once the header parse has been tried, its
    // result is stored even when nothing could be read.
    EXPECT_EQ(call.width, 0u);
    EXPECT_EQ(call.height, 0u);
    EXPECT_EQ(adapter->Context(), nullptr);
    // The attempt leaves no memory behind, neither from the failed first open nor from the header
    // parse.
    EXPECT_EQ(allocator.live_blocks(), 0u);
}

}  // namespace
