// The stream decoder and the picture accessor the programs above the plug-in
// layer use instead of the context's record, and the result codes' words.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "color/BgraImage.h"
#include "color/ColorContext.h"
#include "decoder/H263Decoder.h"
#include "decoder/PictureHeader.h"
#include "decoder/QVBitStream.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/ResultWords.h"
#include "plugin/StreamContext.h"
#include "plugin/StreamDecoder.h"
#include "tests/host/TestFrames.h"
#include "tests/support/CountingAllocator.h"

namespace {

// An empty picture is a header padded to a whole byte, with no macroblocks after it. The other
// types get a full frame, and shift varies the colours so that two frames of one size can be told
// apart.
std::vector<uint8_t> Frame(unsigned size_code, unsigned type, int shift = 0) {
    const TestPicture p = TestPictureOfCode(size_code, type, shift);
    if (type == kPictureEmpty) {
        BitWriter w;
        PutTestPictureHeader(w, p);
        return w.Align().Take();
    }
    return BuildTestFrame(p);
}

// The first half of an intra frame: its header reads, its macroblocks fail.
std::vector<uint8_t> Truncated(unsigned size_code) {
    std::vector<uint8_t> frame = Frame(size_code, kPictureIntra, 3);
    frame.resize(frame.size() / 2);
    return frame;
}

// A marker for the tables here and not a result code: the tests require some failure without
// fixing which code it is.
constexpr int kFails = -1;

// The record that stands for no picture. Its type has to be -1 and not 0, because 0 is
// kPictureIntra and would read as a real picture.
void ExpectNoPicture(const DecompressPicture_t& p) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.planes[i], nullptr) << i;
        EXPECT_EQ(p.strides[i], 0) << i;
    }
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    EXPECT_EQ(p.type, -1);
}

TEST(DecompressPicture, NoneBeforeTheFirstPictureOrWithoutAContext) {
    // Left uninitialised on purpose, so the values checked next must have been written by the
    // accessor itself, even when it returns 1.
    DecompressPicture_t p;
    EXPECT_EQ(DecompressGetPicture(nullptr, &p), 1);
    ExpectNoPicture(p);
    CountingAllocator allocator;
    void* context = DecompressOpen(176, 144, allocator.get());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(DecompressGetPicture(context, &p), 1);
    ExpectNoPicture(p);
    // A first frame that fails does not become the current picture by itself, although its header
    // was read. Concealing it is what can make it one, as ConcealsOnlyWithAPictureToShow does.
    std::vector<uint8_t> bad = Truncated(kSize176x144);
    EXPECT_NE(DecompressFrame(context, bad.data(), static_cast<unsigned>(bad.size()), nullptr),
              kDecodeOk);
    EXPECT_EQ(DecompressGetPicture(context, &p), 1);
    ExpectNoPicture(p);
    DecompressClose(context);
}

// Every kind of picture, then frames that fail: the accessor hands out what
// the colour layer's outputs read, with the type of the frame that made the
// picture current.
TEST(DecompressPicture, FollowsTheCurrentPicture) {
    CountingAllocator allocator;
    void* context = DecompressOpen(176, 144, allocator.get());
    ASSERT_NE(context, nullptr);
    // The steps share one context and run in order, each starting from the picture the previous
    // one left. After a failed frame the type column repeats the last good one: the truncated and
    // the other-size step both still report kPictureEmpty.
    const struct {
        const char* what;
        std::vector<uint8_t> frame;
        int result;  // kFails: any code but kDecodeOk
        int type;    // of the current picture afterwards
    } steps[] = {
        {"intra", Frame(kSize176x144, kPictureIntra), kDecodeOk, kPictureIntra},
        {"inter", Frame(kSize176x144, kPictureInter), kDecodeOk, kPictureInter},
        {"disposable", Frame(kSize176x144, kPictureDisposable), kDecodeOk, kPictureDisposable},
        {"empty", Frame(kSize176x144, kPictureEmpty), kDecodeOk, kPictureEmpty},
        {"truncated", Truncated(kSize176x144), kFails, kPictureEmpty},
        {"other size", Frame(kSize128x96, kPictureIntra), kDecodeSizeChange, kPictureEmpty},
        {"intra again", Frame(kSize176x144, kPictureIntra, 1), kDecodeOk, kPictureIntra},
    };
    for (const auto& step : steps) {
        std::vector<uint8_t> frame = step.frame;
        const int result =
            DecompressFrame(context, frame.data(), static_cast<unsigned>(frame.size()), nullptr);
        if (step.result == kFails)
            EXPECT_NE(result, kDecodeOk) << step.what;
        else
            EXPECT_EQ(result, step.result) << step.what;
        DecompressPicture_t p;
        ASSERT_EQ(DecompressGetPicture(context, &p), 0) << step.what;
        // ContextPictureOf is the view the colour layer reads. Matching plane pointers show that
        // the accessor hands out the same picture and not a stale one or a copy.
        const ContextPicture_t read = ContextPictureOf(context);
        EXPECT_EQ(p.planes[0], read.planes[0]) << step.what;
        EXPECT_EQ(p.planes[1], read.planes[1]) << step.what;
        EXPECT_EQ(p.planes[2], read.planes[2]) << step.what;
        // The strides are 32 more than the row widths: 208 for 176 luma samples, 120 for 88 chroma
        // samples. Code that walks the planes must step by stride and not by width.
        EXPECT_EQ(p.strides[0], 208) << step.what;
        EXPECT_EQ(p.strides[1], 120) << step.what;
        EXPECT_EQ(p.strides[2], 120) << step.what;
        EXPECT_EQ(p.width, 176) << step.what;
        EXPECT_EQ(p.height, 144) << step.what;
        EXPECT_EQ(p.type, step.type) << step.what;
    }
    DecompressClose(context);
}

TEST(DecompressPicture, AConcealedFrameShowsItsOwnType) {
    CountingAllocator allocator;
    void* context = DecompressOpen(176, 144, allocator.get());
    ASSERT_NE(context, nullptr);
    std::vector<uint8_t> intra = Frame(kSize176x144, kPictureIntra);
    ASSERT_EQ(DecompressFrame(context, intra.data(), static_cast<unsigned>(intra.size()), nullptr),
              kDecodeOk);
    // Despite the variable's name this is a disposable picture. Its type differs from the intra
    // frame before it, so the last check can tell which of the two the concealed picture reports.
    std::vector<uint8_t> inter = Frame(kSize176x144, kPictureDisposable);
    inter.resize(inter.size() / 2);
    ASSERT_NE(DecompressFrame(context, inter.data(), static_cast<unsigned>(inter.size()), nullptr),
              kDecodeOk);
    // Neither outcome of concealing gives -2: the count is zero or more when a frame was concealed
    // and -1 when there was nothing to do. A value left unwritten would therefore fail the check.
    int kept = -2;
    ASSERT_EQ(DecompressConcealFrame(context, nullptr, &kept), 0);
    EXPECT_GE(kept, 0);
    DecompressPicture_t p;
    ASSERT_EQ(DecompressGetPicture(context, &p), 0);
    EXPECT_EQ(p.type, kPictureDisposable);
    DecompressClose(context);
}

// The numbers HOST.md, qvdec's manual and the fuzzers' documented-result
// checks give; the reader's errors come out of a decode as they stand.
TEST(ResultCodes, KeepTheirDocumentedValues) {
    // The right-hand numbers are written out so that renumbering a constant fails here. The two
    // kFifo rows compare against decode codes instead, since the reader's errors are passed on
    // without translation.
    const struct {
        int code;
        int value;
    } codes[] = {
        {kDecodeOk, 0},
        {kStreamOpenFailed, 1},
        {kStreamImageSizeDiffers, 2},
        {kStreamImageRowsShort, 3},
        {kDecodeOutOfData, 4},
        {kDecodeInvalid, 12},
        {kSettingsBadSize, 16},
        {kDecodeSizeChange, 30},
        {kDecodeBadMbType, 44},
        {kImageBadFormat, 50},
        {kFifoOutOfBits, kDecodeOutOfData},
        {kFifoInvalidCode, kDecodeInvalid},
        {kPictureIntra, 0},
        {kPictureInter, 1},
        {kPictureDisposable, 2},
        {kPictureEmpty, 3},
    };
    for (const auto& c : codes)
        EXPECT_EQ(c.code, c.value);
}

TEST(ResultWords, EveryCodeHasWordsOfItsOwn) {
    const int codes[] = {
        kDecodeOk,        kStreamOpenFailed, kStreamImageSizeDiffers, kStreamImageRowsShort,
        kDecodeOutOfData, kDecodeInvalid,    kSettingsBadSize,        kDecodeSizeChange,
        kDecodeBadMbType, kImageBadFormat};
    // The words for a number that is no code. Each real code must differ from them, and the set
    // catches two codes that share the same words.
    const std::string unknown = DecompressResultWords(-1);
    std::set<std::string> seen;
    for (int code : codes) {
        const std::string words = DecompressResultWords(code);
        EXPECT_FALSE(words.empty()) << code;
        EXPECT_NE(words, unknown) << code;
        EXPECT_TRUE(seen.insert(words).second) << code << ": " << words;
    }
    // The numbers 5, 13 and 45 come right after the codes 4, 12 and 44, so a lookup that matched
    // by range and not by exact value would be caught.
    for (int code : {5, 13, 45, 1000})
        EXPECT_EQ(DecompressResultWords(code), unknown) << code;
}

// The decoder as a program uses it: the adapter's first size, the stream
// rule, the current picture as planes, I420 rows and BGRA.
TEST(StreamDecoder, FollowsTheStreamAndHandsOutThePicture) {
    StreamDecoder decoder;
    ASSERT_TRUE(decoder.Open());
    EXPECT_TRUE(decoder.ready());
    ASSERT_NE(decoder.context(), nullptr);
    ExpectNoPicture(decoder.Picture());
    // The width is that of the current picture. It stays 0 although a context is already open.
    EXPECT_EQ(decoder.width(), 0);

    std::vector<uint8_t> qcif = Frame(kSize176x144, kPictureIntra, 2);
    StreamFrame_t header{};
    ASSERT_EQ(decoder.Decode(qcif.data(), static_cast<unsigned>(qcif.size()), &header), kDecodeOk);
    EXPECT_EQ(header.width, 176u);
    EXPECT_EQ(header.height, 144u);
    EXPECT_EQ(header.type, unsigned{kPictureIntra});
    EXPECT_EQ(decoder.width(), 176);
    EXPECT_EQ(decoder.height(), 144);
    EXPECT_EQ(decoder.Picture().type, kPictureIntra);

    const TestPicture picture = TestPictureOfCode(kSize176x144, kPictureIntra, 2);
    // Tightly packed I420: 176 x 144 luma and two planes of 88 x 72, each with a stride equal to
    // its width. The decoder's own strides are longer, so CopyI420 has to drop the extra bytes of
    // each row.
    std::vector<uint8_t> y(176 * 144), u(88 * 72), v(88 * 72);
    const PlaneDestination_t planes[3] = {{y.data(), 176}, {u.data(), 88}, {v.data(), 88}};
    decoder.CopyI420(planes);
    std::vector<uint8_t> bgra(176 * 144 * 4);
    decoder.ConvertToBgra(bgra.data(), 176 * 4);
    // The steps 5 and 3 share no factor with 16, so the samples reach every row and column offset
    // within a macroblock without testing each pixel. One chroma sample covers 2 x 2 luma: at
    // column 3, row 5 the luma index is 5 * 176 + 3 = 883 and the chroma index is 2 * 88 + 1 =
    // 177.
    for (int row = 0; row < 144; row += 5)
        for (int col = 0; col < 176; col += 3) {
            const TestColour& c = TestColourAt(picture, col, row);
            ASSERT_EQ(y[static_cast<size_t>(row * 176 + col)], c.y) << col << "," << row;
            ASSERT_EQ(u[static_cast<size_t>(row / 2 * 88 + col / 2)], c.u) << col << "," << row;
            ASSERT_EQ(v[static_cast<size_t>(row / 2 * 88 + col / 2)], c.v) << col << "," << row;
            uint32_t pixel;
            // Copied out because the bytes of a vector may not be read through a uint32_t pointer.
            // On a little-endian machine the order B, G, R, A then gives the same number as argb.
            std::memcpy(&pixel, &bgra[static_cast<size_t>(row * 176 + col) * 4], 4);
            ASSERT_EQ(pixel, c.argb) << col << "," << row;
        }

    // Frame by frame, another size is refused and the picture stays; by the
    // stream rule the decoder follows it.
    std::vector<uint8_t> small = Frame(kSize128x96, kPictureIntra);
    // DecodeFrame stays with the open context and reports the size change. Decode, called next
    // with the same bytes, replaces the context and succeeds.
    EXPECT_EQ(decoder.DecodeFrame(small.data(), static_cast<unsigned>(small.size())),
              kDecodeSizeChange);
    EXPECT_EQ(decoder.width(), 176);
    EXPECT_EQ(decoder.Decode(small.data(), static_cast<unsigned>(small.size()), &header),
              kDecodeOk);
    EXPECT_EQ(decoder.width(), 128);
    EXPECT_EQ(decoder.height(), 96);
    // An inter picture is predicted from the one before, so it can decode just because the 128 x
    // 96 intra frame is already current in the new context.
    std::vector<uint8_t> inter = Frame(kSize128x96, kPictureInter);
    EXPECT_EQ(decoder.DecodeFrame(inter.data(), static_cast<unsigned>(inter.size())), kDecodeOk);
    EXPECT_EQ(decoder.Picture().type, kPictureInter);
}

// Conceal answers whether there is a picture to show, while kept tells whether this call concealed
// anything. The second call on the same decoder returns true with -1: the picture is there, but no
// damaged frame is waiting.
TEST(StreamDecoder, ConcealsOnlyWithAPictureToShow) {
    StreamDecoder decoder;
    ASSERT_TRUE(decoder.Open(176, 144));
    std::vector<uint8_t> bad = Truncated(kSize176x144);
    StreamFrame_t header{};
    int kept = -2;
    EXPECT_NE(decoder.Decode(bad.data(), static_cast<unsigned>(bad.size()), &header), kDecodeOk);
    // The damaged intra frame keeps what it decoded: there is a picture now.
    EXPECT_TRUE(decoder.Conceal(&kept));
    EXPECT_GE(kept, 0);
    EXPECT_EQ(decoder.Picture().type, kPictureIntra);
    // Nothing left to conceal: the same picture stays current.
    EXPECT_TRUE(decoder.Conceal(&kept));
    EXPECT_EQ(kept, -1);

    StreamDecoder fresh;
    ASSERT_TRUE(fresh.Open(176, 144));
    std::vector<uint8_t> unreadable = {0xFF, 0xFF, 0xFF, 0xFF};
    // The header itself is unreadable, so no frame was begun and there is nothing to build a
    // picture from. That differs from the truncated frame above, whose header was read.
    EXPECT_EQ(fresh.Decode(unreadable.data(), 4, &header), kDecodeInvalid);
    EXPECT_FALSE(fresh.Conceal(&kept));
    EXPECT_EQ(kept, -1);
    ExpectNoPicture(fresh.Picture());
}

// Unopened, closed, or on a caller's allocator that a size cannot be opened
// on: clear codes, no crash, and every block back at the close.
TEST(StreamDecoder, WithoutAContext) {
    std::vector<uint8_t> qcif = Frame(kSize176x144, kPictureIntra);
    const unsigned size = static_cast<unsigned>(qcif.size());
    // The ones must be cleared: an unopened decoder still writes the header record, so a caller
    // does not act on old values.
    StreamFrame_t header{1, 1, 1};
    StreamDecoder unopened;
    EXPECT_FALSE(unopened.ready());
    EXPECT_EQ(unopened.Decode(qcif.data(), size, &header), kStreamOpenFailed);
    EXPECT_EQ(header.width, 0u);
    EXPECT_EQ(unopened.DecodeFrame(qcif.data(), size), kStreamOpenFailed);
    EXPECT_FALSE(unopened.Conceal());
    ExpectNoPicture(unopened.Picture());

    // Declared outside the inner block so that it outlives the decoder, whose destructor may still
    // use it.
    CountingAllocator allocator;
    {
        StreamDecoder decoder;
        // Opening fails for this size but the decoder keeps the allocator, so ready() is true
        // while context() is null. DecodeFrame needs a context and fails in this state, whereas
        // Decode can open one from the frame's header.
        EXPECT_FALSE(decoder.Open(allocator.get(), 5000, 4000));
        EXPECT_TRUE(decoder.ready());
        EXPECT_EQ(decoder.context(), nullptr);
        EXPECT_EQ(decoder.DecodeFrame(qcif.data(), size), kStreamOpenFailed);
        // The stream rule opens a context of the frame's size on the
        // caller's allocator.
        EXPECT_EQ(decoder.Decode(qcif.data(), size, &header), kDecodeOk);
        EXPECT_EQ(decoder.width(), 176);
        EXPECT_GT(allocator.live_blocks(), 0u);
        decoder.Close();
        EXPECT_EQ(allocator.live_blocks(), 0u);
        EXPECT_FALSE(decoder.ready());
        // Closing also ends the ready state. Decode no longer opens a context by itself, as it did
        // above after the failed Open.
        EXPECT_EQ(decoder.Decode(qcif.data(), size, &header), kStreamOpenFailed);
    }
    EXPECT_EQ(allocator.live_blocks(), 0u);
    // The decoder's destructor ran after an explicit Close, so this also checks that nothing was
    // given back twice.
    EXPECT_EQ(allocator.bad_deletes(), 0u);
}

}  // namespace
