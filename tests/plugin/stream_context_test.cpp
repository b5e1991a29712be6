// The stream rule: one frame through a context that follows the stream's
// picture size, for every state the caller's context can be in.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "color/ColorContext.h"
#include "decoder/H263Decoder.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"
#include "tests/host/TestFrames.h"
#include "tests/support/CountingAllocator.h"

namespace {

struct Size {
    int width;
    int height;
};
// The loop below looks just at the sign of width: negative means there is none, in the start,
// image and after columns alike.
constexpr Size kNone{-1, -1};  // no context, or no image

// Each row gets its own allocator and context, so rows do not affect one another and can be
// reordered. The loop sets up the starting state, makes one call, then checks the result code, the
// header, the context left behind, the image bytes and the allocations.
TEST(StreamContext, OneFrameFromEveryStartingState) {
    const std::vector<uint8_t> qcif =
        BuildTestFrame(TestPictureOfCode(kSize176x144, kPictureIntra, 2));
    // The header of this frame reads well, but no context can be opened for its size. That
    // separates kStreamOpenFailed from a header that cannot be read.
    const std::vector<uint8_t> huge = BuildTestFrame(TestPictureOfSize(5000, 4000));
    // All ones cannot hold the start of a picture header, which is sixteen zero bits followed by a
    // one.
    const std::vector<uint8_t> unreadable = {0xFF, 0xFF, 0xFF, 0xFF};
    // The image is checked against the header's size, not the context's. A held context survives a
    // refused image: 128 x 96 stays 128 x 96. With no context, one of the frame's size is opened
    // before the refusal, so that row ends at 176 x 144. When a size change cannot be opened, the
    // old context is already gone and none remains.
    const struct {
        const char* what;
        Size start;
        // A reference on purpose: the loop recognises the qcif rows by comparing addresses, which
        // a copied vector would defeat.
        const std::vector<uint8_t>& frame;
        Size image;
        int result;
        Size after;         // the context's size afterwards
        // Checked just for rows that end with a context. Rows that end without one carry false,
        // which nothing reads.
        bool same_context;  // nothing opened
    } cases[] = {
        {"same size", {176, 144}, qcif, kNone, kDecodeOk, {176, 144}, true},
        {"same size into an image", {176, 144}, qcif, {176, 144}, kDecodeOk, {176, 144}, true},
        {"size change", {128, 96}, qcif, kNone, kDecodeOk, {176, 144}, false},
        {"size change into an image", {128, 96}, qcif, {176, 144}, kDecodeOk, {176, 144}, false},
        {"image of the context's size",
         {128, 96},
         qcif,
         {128, 96},
         kStreamImageSizeDiffers,
         {128, 96},
         true},
        {"no context", kNone, qcif, kNone, kDecodeOk, {176, 144}, false},
        {"no context, image of another size",
         kNone,
         qcif,
         {128, 96},
         kStreamImageSizeDiffers,
         {176, 144},
         false},
        {"no context, unreadable header", kNone, unreadable, kNone, kDecodeInvalid, kNone, false},
        {"no context, unreadable header into an image",
         kNone,
         unreadable,
         {176, 144},
         kStreamImageSizeDiffers,
         kNone,
         false},
        {"no context, unopenable size", kNone, huge, kNone, kStreamOpenFailed, kNone, false},
        {"no context, unopenable size into an image",
         kNone,
         huge,
         {176, 144},
         kStreamImageSizeDiffers,
         kNone,
         false},
        {"unopenable size change", {176, 144}, huge, kNone, kStreamOpenFailed, kNone, false},
        {"unreadable header", {176, 144}, unreadable, kNone, kDecodeInvalid, {176, 144}, true},
        {"unreadable header into an image",
         {176, 144},
         unreadable,
         {176, 144},
         kStreamImageSizeDiffers,
         {176, 144},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CountingAllocator allocator;
        void* context = nullptr;
        if (c.start.width >= 0) {
            context = DecompressOpen(c.start.width, c.start.height, allocator.get());
            ASSERT_NE(context, nullptr);
        }
        // Read after the starting context has been opened, so any increase comes from the call
        // under test. Rows that keep their context expect no increase, which means that decoding
        // into an open context requests no memory here.
        const unsigned long opened_before = allocator.requests();
        std::vector<uint8_t> pixels;
        QVImage_t image{};
        if (c.image.width >= 0) {
            // Four bytes for each pixel, filled with a known value so that any write by the call
            // can be seen afterwards.
            pixels.assign(static_cast<size_t>(c.image.width) * c.image.height * 4, 0x5A);
            image = {kImageFormatBGRA,  c.image.width, c.image.height, 0,
                     4 * c.image.width, pixels.data()};
        }
        // A fresh copy for each row, so the shared frames stay as built whatever the call does
        // with its input.
        std::vector<uint8_t> bytes = c.frame;
        // The nines must be overwritten. For qcif rows the type and size are expected even when
        // the image is refused, because the header is read before that decision.
        StreamFrame_t frame{9, 9, 9};
        EXPECT_EQ(DecompressStreamFrame(&context, allocator.get(), bytes.data(),
                                        static_cast<unsigned>(bytes.size()),
                                        c.image.width >= 0 ? &image : nullptr, &frame),
                  c.result);
        if (&c.frame == &qcif) {
            EXPECT_EQ(frame.type, 0u);
            EXPECT_EQ(frame.width, 176u);
            EXPECT_EQ(frame.height, 144u);
        }
        if (c.after.width < 0) {
            EXPECT_EQ(context, nullptr);
            // No context may also mean no memory: a context that was replaced or failed to open
            // has to return its blocks.
            EXPECT_EQ(allocator.live_blocks(), 0u);
        } else {
            ASSERT_NE(context, nullptr);
            EXPECT_EQ(ContextPictureOf(context).width, c.after.width);
            EXPECT_EQ(ContextPictureOf(context).height, c.after.height);
            // A closed block's address may come back, so a new context
            // shows by its allocations.
            EXPECT_EQ(allocator.requests() == opened_before, c.same_context);
        }
        const bool decoded = c.result == kDecodeOk;
        // A context that was just opened has no planes until a frame decodes, so a refused row
        // must still show null here.
        EXPECT_EQ(context != nullptr && ContextPictureOf(context).planes[0] != nullptr, decoded);
        if (!pixels.empty()) {
            EXPECT_EQ(pixels != std::vector<uint8_t>(pixels.size(), 0x5A), decoded);
        }
        // In rows that end without a context this passes null, so closing null has to be harmless.
        DecompressClose(context);
        EXPECT_EQ(allocator.live_blocks(), 0u);
    }
}

// An image of the frame's size whose rows cannot hold its width is refused
// before anything is decoded; a pitch of exactly 4 x width and a longer one
// are taken.
TEST(StreamContext, ImageRowsShorterThanItsWidthDecodeNothing) {
    const std::vector<uint8_t> qcif =
        BuildTestFrame(TestPictureOfCode(kSize176x144, kPictureIntra, 2));
    // A row of 176 pixels needs 4 * 176 = 704 bytes: 703 is refused, 704 and 716 are taken. The
    // pitch is compared as a signed number, so -704 is refused although its magnitude would do.
    // INT32_MIN is there because negating it would overflow.
    const struct {
        int32_t row_bytes;
        int result;
    } cases[] = {
        {0, kStreamImageRowsShort},
        {1, kStreamImageRowsShort},
        {4 * 176 - 1, kStreamImageRowsShort},
        {-4 * 176, kStreamImageRowsShort},
        {INT32_MIN, kStreamImageRowsShort},
        {4 * 176, kDecodeOk},
        {4 * 176 + 12, kDecodeOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row_bytes);
        CountingAllocator allocator;
        void* context = DecompressOpen(176, 144, allocator.get());
        ASSERT_NE(context, nullptr);
        // Sized for the longest pitch in the table, 716 bytes by 144 rows, so the same buffer is
        // large enough for both accepted cases.
        std::vector<uint8_t> pixels((4 * 176 + 12) * 144, 0x5A);
        QVImage_t image{kImageFormatBGRA, 176, 144, 0, c.row_bytes, pixels.data()};
        std::vector<uint8_t> bytes = qcif;
        StreamFrame_t frame{};
        EXPECT_EQ(DecompressStreamFrame(&context, allocator.get(), bytes.data(),
                                        static_cast<unsigned>(bytes.size()), &image, &frame),
                  c.result);
        const bool decoded = c.result == kDecodeOk;
        EXPECT_EQ(ContextPictureOf(context).planes[0] != nullptr, decoded);
        EXPECT_EQ(pixels != std::vector<uint8_t>(pixels.size(), 0x5A), decoded);
        // The header is reported even when the image is refused, so a caller can learn the size
        // the frame has.
        EXPECT_EQ(frame.width, 176u);
        DecompressClose(context);
    }
}

// A header cut short leaves error 4 in the reader that parsed it. Without a
// context the parse uses a reader of its own, so the context it then opens
// starts clean; with one, the error stays pending there as it always has.
TEST(StreamContext, HeaderParsedWithoutAContextLeavesNothingPending) {
    std::vector<uint8_t> cut = BuildTestFrame(TestPictureOfCode(kSize176x144));
    // Start 17 bits, version 5, temporal reference 8, size code 3, type 2 and deblocking 1 make 36
    // bits ahead of the quantiser. Five bytes hold 40, so 4 of its 5 bits are there. The size has
    // been read by then, which is why the read still returns kDecodeOk.
    cut.resize(5);  // the data ends inside the quantiser
    StreamFrame_t frame{};
    EXPECT_EQ(ReadStreamFrame(nullptr, cut.data(), 5, &frame), kDecodeOk);
    EXPECT_EQ(frame.width, 176u);

    CountingAllocator allocator;
    void* context = OpenFirstContext(allocator.get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(ContextPictureOf(context).width, kFirstContextWidth);
    EXPECT_EQ(ContextPictureOf(context).height, kFirstContextHeight);
    EXPECT_EQ(ReadStreamFrame(context, cut.data(), 5, &frame), kDecodeOk);
    // The size must be that of the first context. Another size would replace the context, and the
    // pending error would go with it before it could be seen.
    const TestPicture first = TestPictureOfCode(kSize128x96);
    std::vector<uint8_t> good = BuildTestFrame(first);
    EXPECT_EQ(DecompressStreamFrame(&context, allocator.get(), good.data(),
                                    static_cast<unsigned>(good.size()), nullptr, &frame),
              kDecodeOutOfData);
    DecompressClose(context);
    // DecompressClose receives the pointer by value and cannot clear this variable. Left as it is,
    // the next call would take the closed context for an open one.
    context = nullptr;

    EXPECT_EQ(ReadStreamFrame(nullptr, cut.data(), 5, &frame), kDecodeOk);
    EXPECT_EQ(DecompressStreamFrame(&context, allocator.get(), good.data(),
                                    static_cast<unsigned>(good.size()), nullptr, &frame),
              kDecodeOk);
    DecompressClose(context);
    EXPECT_EQ(allocator.live_blocks(), 0u);
}

}  // namespace
