// The decompress context: open and close with every allocation failure,
// settings, the current picture across good and refused frames, BGRA output
// while decoding, and the alpha plane taken from a second context.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "color/BgraImage.h"
#include "color/ColorContext.h"
#include "color/RgbBlitters.h"
#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "plugin/DecompressDispatch.h"
#include "tests/support/BitWriter.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/OpenFailures.h"

namespace {

constexpr int kWidth = 176;
constexpr int kHeight = 144;
// These are the values of the header's 3-bit size field. The fixture's context is 176x144, so a
// frame with code 2 is the one it refuses as a size change.
constexpr unsigned kSizeCode176x144 = 3;
constexpr unsigned kSizeCode352x288 = 2;

// An intra picture of uncoded blocks: every luma sample y_dc, every chroma
// sample u_dc / v_dc (INTRADC alone fills its block).
std::vector<uint8_t> IntraFrame(uint8_t y_dc, uint8_t u_dc, uint8_t v_dc,
                                unsigned size_code = kSizeCode176x144, int macroblocks = 99) {
    BitWriter w;
    // The header takes 17 + 5 + 8 + 3 + 2 + 1 + 5 + 1 = 42 bits, so the macroblocks start in the
    // middle of a byte. The 2-bit 0 after the size code is the picture type that FrameAttributes
    // reads back as 0.
    w.Put(1, 17).Put(0, 5).Put(0, 8).Put(size_code, 3).Put(0, 2).Put(0, 1).Put(8, 5).Put(0, 1);
    // A 176x144 picture has 11 x 9 = 99 macroblocks of 16x16, hence the default. The count does
    // not follow size_code: callers asking for 352x288 pass 0 and get a bare header, which is
    // enough for the size query and for the refusal.
    for (int i = 0; i < macroblocks; ++i) {
        w.PutCode(mcbpc_intra, 0);  // intra, no chroma coded
        w.PutCode(cbpy_vlc, 0);     // no luma coded
        for (int b = 0; b < 4; ++b)
            w.Put(y_dc, 8);
        w.Put(u_dc, 8).Put(v_dc, 8);
    }
    return w.Align().Take();
}

// Returns the context's own result, where 0 is success. With a null image the picture is only
// decoded, and tests look at it through ContextPictureOf or Pixel32.
int Decode(void* ctx, std::vector<uint8_t>& frame, QVImage_t* image = nullptr) {
    return DecompressFrame(ctx, frame.data(), static_cast<unsigned>(frame.size()), image);
}

// Each test gets its own 176x144 context and its own allocator. A test that opens a second context
// from alloc_ has to close it itself, because TearDown closes ctx_ only and then expects no live
// block.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx_ = DecompressOpen(kWidth, kHeight, alloc_.get());
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(DecompressClose(ctx_), 0);
        EXPECT_EQ(alloc_.live_blocks(), 0u);
        EXPECT_EQ(alloc_.bad_deletes(), 0u);
    }
    DecodeInstance_t* decoder() { return DecompressDecoder(ctx_); }
    // The result starts at 0, which no expected pixel equals since they all have alpha 0xff, so a
    // blit that writes nothing shows up as a mismatch.
    uint32_t Pixel32(long col, long row) {
        uint32_t out = 0;
        BlitYUVto32Single(ctx_, col, row, &out);
        return out;
    }
    CountingAllocator alloc_;
    void* ctx_ = nullptr;
};

TEST(ContextOpen, NullHandleAndNullAllocator) {
    EXPECT_EQ(DecompressClose(nullptr), 0);
    EXPECT_EQ(DecompressOpen(kWidth, kHeight, nullptr), nullptr);
}

TEST(ContextOpen, SurvivesEveryAllocationFailure) {
    // The helper returns how many allocations it made fail. The check below is a lower bound, so a
    // further allocation in open does not break the test, while a run that stops too early does.
    const unsigned long failures = FailEachAllocationOfOpen(
        [](IAllocator* allocator) { return DecompressOpen(kWidth, kHeight, allocator); },
        [](void* ctx) { EXPECT_EQ(DecompressClose(ctx), 0); });
    // Context, planes block, the decoder's blocks and the colour tables.
    EXPECT_GE(failures, 4u);
}

TEST_F(ContextTest, FreshContextHasNoPicture) {
    ASSERT_NE(decoder(), nullptr);
    ASSERT_NE(ContextColorConverter(ctx_), nullptr);
    const ContextPicture_t c = ContextPictureOf(ctx_);
    // The block for the planes exists from open on, but the plane pointers stay null until a frame
    // has been decoded. Null planes are what the blitters and the BGRA output meet here.
    ASSERT_TRUE(c.planes_block);
    EXPECT_EQ(c.width, kWidth);
    EXPECT_EQ(c.height, kHeight);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.planes[i], nullptr) << "plane " << i;
    EXPECT_EQ(c.luma_stride, 0);
    EXPECT_EQ(c.chroma_stride, 0);
    EXPECT_EQ(c.alpha_stride, 0);

    // Without a picture the two kinds of output differ: the blitters do write, opaque black in 32
    // bits and 0 in 16 bits, while CreateBGRAFromYUV leaves the image as it was. Each target
    // starts with another value so that both outcomes can be told apart.
    uint32_t span[4] = {};
    BlitYUVto32(ctx_, 0, 0, 4, span);
    for (uint32_t p : span)
        EXPECT_EQ(p, 0xff000000u);
    uint16_t one = 1;
    BlitYUVto16Single(ctx_, 3, 3, &one, ePixelFormatRGB565);
    EXPECT_EQ(one, 0);
    std::vector<uint8_t> pixels(4 * kWidth * kHeight, 0xee);
    QVImage_t image{kImageFormatBGRA, kWidth, kHeight, 0, 4 * kWidth, pixels.data()};
    EXPECT_EQ(CreateBGRAFromYUV(ctx_, &image), 0);
    EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0xee));
}

TEST_F(ContextTest, SettingsRecordSize) {
    // Only a size field of 8, the bytes of the two int32_t members, is accepted. 4 is too short,
    // 12 too long, and -8 makes sure the sign is not dropped.
    for (int32_t size : {0, 4, 12, -8}) {
        DecompressSettings_t set{size, 2};
        EXPECT_EQ(DecompressSetSettings(ctx_, &set), kSettingsBadSize) << size;
        DecompressSettings_t get{size, 77};
        EXPECT_EQ(DecompressGetSettings(ctx_, &get), kSettingsBadSize) << size;
        EXPECT_EQ(get.size, size);
        EXPECT_EQ(get.deblocking_method, 77) << "written with size " << size;
    }
    // A refused set changed nothing: the method is still the decoder's own.
    int method = -1;
    GetDeblockingMethod(decoder(), &method);
    DecompressSettings_t get{8, 77};
    ASSERT_EQ(DecompressGetSettings(ctx_, &get), 0);
    EXPECT_EQ(get.deblocking_method, method);
    // Each value differs from the one set before it, so a set that did nothing would read back the
    // previous method, and a get that did nothing would leave 77.
    for (int32_t m : {2, 0, 1}) {
        DecompressSettings_t set{8, m};
        ASSERT_EQ(DecompressSetSettings(ctx_, &set), 0);
        DecompressSettings_t back{8, 77};
        ASSERT_EQ(DecompressGetSettings(ctx_, &back), 0);
        EXPECT_EQ(back.deblocking_method, m);
    }
}

TEST_F(ContextTest, FrameAttributes) {
    // The header says 352x288 although the context is 176x144: the query reports the size of the
    // frame, not of the context, and needs no macroblock data.
    std::vector<uint8_t> frame = IntraFrame(100, 128, 128, kSizeCode352x288, 0);
    unsigned type = 9, width = 9, height = 9;
    EXPECT_EQ(DecompressGetFrameAttributes(ctx_, frame.data(), static_cast<unsigned>(frame.size()),
                                           &type, &width, &height),
              0);
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(width, 352u);
    EXPECT_EQ(height, 288u);
    std::vector<uint8_t> junk = {0xff, 0xff, 0xff, 0xff};
    // The outputs are set to 9 again because an unreadable header must leave all three untouched.
    type = width = height = 9;
    EXPECT_EQ(DecompressGetFrameAttributes(ctx_, junk.data(), 4, &type, &width, &height),
              kDecodeInvalid);
    EXPECT_EQ(type, 9u);
    EXPECT_EQ(width, 9u);
    EXPECT_EQ(height, 9u);
}

TEST_F(ContextTest, DecodeMakesThePictureCurrent) {
    std::vector<uint8_t> first = IntraFrame(100, 128, 128);
    // Counted after open and before the first decode, so the check at the end covers both frames:
    // all the memory for decoding was taken by open.
    const unsigned long requests = alloc_.requests();
    ASSERT_EQ(Decode(ctx_, first), 0);
    ContextPicture_t c = ContextPictureOf(ctx_);
    // The strides are larger than the rows they hold: 208 = 176 + 32 for luma and 120 = 88 + 32
    // for chroma. Code that walks the planes has to step by the stride, not by the width.
    EXPECT_EQ(c.luma_stride, 208);
    EXPECT_EQ(c.chroma_stride, 120);
    // The first picture lands in buffer 0, the next in buffer 1.
    EXPECT_EQ(c.planes[0], decoder()->planes[0][0]);
    EXPECT_EQ(c.planes[1], decoder()->planes[0][1]);
    EXPECT_EQ(c.planes[2], decoder()->planes[0][2]);
    EXPECT_EQ(c.planes[3], nullptr);
    EXPECT_EQ(Pixel32(0, 0), 0xff616161u);  // Y 100 -> 97
    EXPECT_EQ(Pixel32(kWidth - 1, kHeight - 1), 0xff616161u);

    // Luma 235 gives 0xfe where the first frame gave 0x61, so the pixel below shows which of the
    // two buffers the blitter reads.
    std::vector<uint8_t> second = IntraFrame(235, 128, 128);
    ASSERT_EQ(Decode(ctx_, second), 0);
    c = ContextPictureOf(ctx_);
    EXPECT_EQ(c.planes[0], decoder()->planes[1][0]);
    EXPECT_EQ(c.planes[1], decoder()->planes[1][1]);
    EXPECT_EQ(c.planes[2], decoder()->planes[1][2]);
    EXPECT_EQ(Pixel32(5, 7), 0xfffefefeu);
    EXPECT_EQ(alloc_.requests(), requests) << "decoding allocated";
}

TEST_F(ContextTest, RefusedFrameKeepsThePreviousPicture) {
    std::vector<uint8_t> good = IntraFrame(100, 128, 128);
    ASSERT_EQ(Decode(ctx_, good), 0);
    const ContextPicture_t before = ContextPictureOf(ctx_);

    // The frames that must fail carry luma 200, unlike the good frame's 100, so any of their
    // samples reaching the current picture would change the pixel checked below.
    std::vector<uint8_t> bigger = IntraFrame(200, 128, 128, kSizeCode352x288, 0);
    std::vector<uint8_t> truncated = IntraFrame(200, 128, 128);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> no_start = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    struct Case {
        const char* name;
        std::vector<uint8_t>* frame;
        int result;
        int or_result;  // a cut-off frame ends in a failed read or a failed lookup
    };
    const Case cases[] = {
        {"size change", &bigger, kDecodeSizeChange, kDecodeSizeChange},
        {"truncated", &truncated, kDecodeOutOfData, kDecodeInvalid},
        {"no start code", &no_start, kDecodeInvalid, kDecodeInvalid},
    };
    for (const Case& k : cases) {
        // The image has the right format and size, so only the failed decode can be the reason
        // that its bytes stay 0xee.
        std::vector<uint8_t> pixels(4 * kWidth * kHeight, 0xee);
        QVImage_t image{kImageFormatBGRA, kWidth, kHeight, 0, 4 * kWidth, pixels.data()};
        const int result = Decode(ctx_, *k.frame, &image);
        EXPECT_TRUE(result == k.result || result == k.or_result) << k.name << ": " << result;
        const ContextPicture_t c = ContextPictureOf(ctx_);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.planes[i], before.planes[i]) << k.name << ": plane " << i;
        EXPECT_EQ(c.luma_stride, 208) << k.name;
        EXPECT_EQ(c.chroma_stride, 120) << k.name;
        // Equal plane pointers do not show that the samples behind them survived; this pixel does.
        EXPECT_EQ(Pixel32(10, 10), 0xff616161u) << k.name;
        EXPECT_EQ(pixels, std::vector<uint8_t>(pixels.size(), 0xee)) << k.name;
    }
}

TEST_F(ContextTest, RefusedFirstFrameLeavesNoPicture) {
    std::vector<uint8_t> bigger = IntraFrame(200, 128, 128, kSizeCode352x288, 0);
    EXPECT_EQ(Decode(ctx_, bigger), kDecodeSizeChange);
    EXPECT_EQ(ContextPictureOf(ctx_).planes[0], nullptr);
    EXPECT_EQ(ContextPictureOf(ctx_).luma_stride, 0);
    EXPECT_EQ(ContextPictureOf(ctx_).chroma_stride, 0);
    EXPECT_EQ(Pixel32(0, 0), 0xff000000u);
}

TEST_F(ContextTest, DecodeWritesTheImage) {
    std::vector<uint8_t> frame = IntraFrame(128, 128, 128);
    // Rows are 4 * 176 + 8 = 712 bytes, of which the output may write only the first 704.
    const int row_bytes = 4 * kWidth + 8;
    std::vector<uint8_t> pixels(static_cast<size_t>(row_bytes) * kHeight, 0xee);
    QVImage_t image{kImageFormatBGRA, kWidth, kHeight, 0, row_bytes, pixels.data()};
    ASSERT_EQ(Decode(ctx_, frame, &image), 0);
    for (int row = 0; row < kHeight; ++row) {
        const uint8_t* p = pixels.data() + static_cast<size_t>(row) * row_bytes;
        // Luma 128 comes out as 130 = 0x82, and chroma 128 is neutral, so blue, green and red are
        // equal. p moves along with col and ends on the first padding byte, where the next loop
        // picks it up.
        for (int col = 0; col < kWidth; ++col, p += 4) {
            ASSERT_EQ(p[0], 0x82) << col << "," << row;
            ASSERT_EQ(p[1], 0x82) << col << "," << row;
            ASSERT_EQ(p[2], 0x82) << col << "," << row;
            ASSERT_EQ(p[3], 0xff) << col << "," << row;
        }
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(p[k], 0xee) << "padding of row " << row;
    }
    // An image the output refuses: decoded and current all the same.
    std::vector<uint8_t> other = IntraFrame(235, 128, 128);
    std::vector<uint8_t> untouched(pixels.size(), 0xee);
    QVImage_t refused{4, kWidth, kHeight, 0, row_bytes, untouched.data()};
    // The result is 0 even though no pixel was written: it tells about the decode, not about the
    // image.
    EXPECT_EQ(Decode(ctx_, other, &refused), 0);
    EXPECT_EQ(untouched, std::vector<uint8_t>(untouched.size(), 0xee));
    EXPECT_EQ(Pixel32(0, 0), 0xfffefefeu);
}

TEST_F(ContextTest, AlphaFromASecondContext) {
    void* source = DecompressOpen(kWidth, kHeight, alloc_.get());
    ASSERT_NE(source, nullptr);
    // Before the source has a picture, the attached plane is null: opaque.
    EXPECT_EQ(DecompressSetAlpha(ctx_, source), 0);
    EXPECT_EQ(ContextPictureOf(ctx_).planes[3], nullptr);
    EXPECT_EQ(ContextPictureOf(ctx_).alpha_stride, 0);

    std::vector<uint8_t> mask = IntraFrame(200, 128, 128);
    ASSERT_EQ(Decode(source, mask), 0);
    // Attached a second time because the first call found no picture. The plane is the source's
    // own current luma, not a copy, as the equal pointers show, so the source must stay open for
    // as long as ctx_ blends with it.
    EXPECT_EQ(DecompressSetAlpha(ctx_, source), 0);
    EXPECT_EQ(ContextPictureOf(ctx_).planes[3], ContextPictureOf(source).planes[0]);
    EXPECT_EQ(ContextPictureOf(ctx_).alpha_stride, 208);

    std::vector<uint8_t> colour = IntraFrame(235, 128, 128);
    std::vector<uint8_t> pixels(4 * kWidth * kHeight, 0xee);
    QVImage_t image{kImageFormatBGRA, kWidth, kHeight, 0, 4 * kWidth, pixels.data()};
    ASSERT_EQ(Decode(ctx_, colour, &image), 0);
    // The alpha plane survives the decode; white is limited to alpha 200.
    EXPECT_EQ(ContextPictureOf(ctx_).planes[3], ContextPictureOf(source).planes[0]);
    // Without alpha these pixels would be 254, 254, 254, 255. Colour is capped at the mask value,
    // and the mask's luma is used unscaled: the scaling that turns 128 into 130 would have made
    // about 214 of 200.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 200) << "byte " << i;
    // Closed only after the last output that reads its plane. TearDown closes ctx_ later and finds
    // no bad delete, so a context does not free an alpha plane it borrowed.
    EXPECT_EQ(DecompressClose(source), 0);
}

}  // namespace
