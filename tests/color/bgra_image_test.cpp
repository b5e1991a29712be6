// Whole-picture BGRA output: byte layout, chroma sharing, both row orders,
// odd and empty sizes, alpha, and images the output refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "color/BgraImage.h"
#include "tests/color/PictureContext.h"

namespace {

// Converts small pictures with CreateBGRAFromYUV, and in one test with ConvertCharYUV12ToBGRA, and
// compares the caller's buffer with expected pixels. A test fills a PictureContext, calls Show so
// that the context has planes, and converts into a Buffer of sentinel bytes. Pixel finds a picture
// position in that buffer, Word reads it as one ARGB number, and ExpectImage uses both. Where the
// expected colour comes from ChromaSum and PixelSum, a test checks addressing, row order and alpha
// rather than the colour arithmetic.
constexpr uint8_t kSentinel = 0xee;

// A caller's buffer of `height` rows of `row_bytes`, pre-filled so that any
// byte written outside the pixels shows.
struct Buffer {
    // Sixteen spare bytes follow the last row, so an overrun lands on sentinels and the vector is
    // not empty even for a picture without pixels.
    Buffer(int width, int height, int row_bytes, uint32_t bottom_up = 0)
        : bytes(static_cast<size_t>(row_bytes) * (height > 0 ? height : 1) + 16, kSentinel) {
        image = {kImageFormatBGRA, width, height, bottom_up, row_bytes, bytes.data()};
    }
    // Bytes B, G, R, A of picture pixel (col, row).
    const uint8_t* Pixel(int col, int row) const {
        // Bottom-up storage mirrors the rows: with height 3, picture row 0 sits in buffer row 2
        // and picture row 2 in buffer row 0.
        const int buffer_row = image.bottom_up ? image.height - 1 - row : row;
        return bytes.data() + static_cast<size_t>(buffer_row) * image.row_bytes + 4 * col;
    }
    bool AllSentinel() const {
        for (uint8_t b : bytes)
            if (b != kSentinel)
                return false;
        return true;
    }
    std::vector<uint8_t> bytes;
    QVImage_t image;
};

// Assembles the word from single bytes, so the result doesn't depend on the machine's byte order:
// bytes 1, 2, 3, 255 give 0xff030201.
uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Every byte of the buffer is either the expected pixel or untouched.
template <typename ExpectedFn>
void ExpectImage(const Buffer& buf, int width, int height, ExpectedFn expected,
                 const char* what) {
    // One flag for each byte, set in the first pass where a pixel lies. The second pass holds the
    // rest, row gaps and spare bytes alike, to the sentinel. With a width or height of 0 no flag
    // is set, so the whole buffer must be untouched.
    std::vector<bool> is_pixel(buf.bytes.size(), false);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const uint8_t* p = buf.Pixel(col, row);
            ASSERT_EQ(Word(p), expected(col, row)) << what << ": pixel " << col << "," << row;
            for (int k = 0; k < 4; ++k)
                is_pixel[static_cast<size_t>(p - buf.bytes.data()) + k] = true;
        }
    }
    for (size_t i = 0; i < buf.bytes.size(); ++i)
        if (!is_pixel[i]) {
            ASSERT_EQ(buf.bytes[i], kSentinel) << what << ": byte " << i << " outside the pixels";
        }
}

TEST(BgraImage, GreyPictureBytes) {
    PictureContext pic(5, 3);
    pic.Fill(128, 128, 128);
    pic.Show();
    Buffer buf(5, 3, 20);
    ASSERT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), 0);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 5; ++col) {
            const uint8_t* p = buf.Pixel(col, row);
            // With neutral chroma the three colours are equal: (128 - 16) * 255 / 219 is about
            // 130.4, and 0x82 is 130. Without an alpha plane the fourth byte is 0xff.
            EXPECT_EQ(p[0], 0x82);
            EXPECT_EQ(p[1], 0x82);
            EXPECT_EQ(p[2], 0x82);
            EXPECT_EQ(p[3], 0xff);
        }
    }
}

TEST(BgraImage, ThreeByThreeSharesChromaByColumnAndRowPairs) {
    PictureContext pic(3, 3);
    // Chroma starts at 0 everywhere, padding included, so a read beyond the 2 x 2 samples set
    // below gives another colour.
    pic.Fill(128, 0, 0);
    // Distinct chroma in each of the four samples, one luma value throughout.
    const uint8_t u[2][2] = {{40, 90}, {160, 220}};
    const uint8_t v[2][2] = {{200, 60}, {120, 30}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            pic.U(c, r) = u[r][c];
            pic.V(c, r) = v[r][c];
        }
    pic.Show();
    Buffer buf(3, 3, 12);
    ASSERT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), 0);
    // This table checks the pairing without relying on the col / 2 in Expected32. Pixel (2, 0)
    // takes u 90 and v 60, pixel (1, 2) takes u 160 and v 120.
    const int chroma_of[3] = {0, 0, 1};  // picture column or row -> chroma
    const ColorConverter_t* cc = pic.converter();
    ExpectImage(buf, 3, 3, [&](int col, int row) {
        const int cc_col = chroma_of[col], cc_row = chroma_of[row];
        return PackedToArgb(PixelSum(cc, ChromaSum(cc, u[cc_row][cc_col], v[cc_row][cc_col]), 128));
    }, "3x3");
}

// Every size from 0 to 6 both ways, top-down and bottom-up, with rows wider
// than the picture: each pixel follows the addressing rule and nothing but
// the pixels is written.
TEST(BgraImage, EverySmallSizeInBothRowOrders) {
    for (int height = 0; height <= 6; ++height) {
        for (int width = 0; width <= 6; ++width) {
            for (uint32_t bottom_up : {0u, 1u}) {
                PictureContext pic(width, height);
                pic.FillPattern(static_cast<uint32_t>(100 * width + height));
                pic.Show();
                // Each row has 12 bytes beyond its pixels: width 6 gives rows of 36 bytes, 24 of
                // them pixels. The conversion must therefore step by row_bytes and not by the
                // width.
                Buffer buf(width, height, 4 * width + 12, bottom_up);
                ASSERT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), 0);
                const std::string what = std::to_string(width) + "x" + std::to_string(height) +
                                         (bottom_up ? " bottom-up" : " top-down");
                ExpectImage(buf, width, height,
                            [&](int col, int row) { return pic.Expected32(col, row); },
                            what.c_str());
                if (width == 0 || height == 0) {
                    EXPECT_TRUE(buf.AllSentinel()) << what;
                }
            }
        }
    }
}

TEST(BgraImage, BottomUpPutsRowZeroLast) {
    PictureContext pic(2, 3);
    pic.Fill(128, 128, 128);
    pic.Y(0, 0) = 235;  // white top-left pixel
    pic.Y(1, 2) = 16;   // black bottom-right pixel
    pic.Show();
    Buffer buf(2, 3, 8, 1);
    ASSERT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), 0);
    // Picture row 0 starts at byte 16 of the 24. White luma 235 comes out as 254, not 255.
    EXPECT_EQ(Word(buf.bytes.data() + 2 * 8), 0xfffefefeu);  // last buffer row, first pixel
    EXPECT_EQ(Word(buf.bytes.data() + 4), 0xff000000u);      // first buffer row, last pixel
    EXPECT_EQ(Word(buf.bytes.data()), 0xff828282u);
}

TEST(BgraImage, AlphaLimitsEveryChannel) {
    struct Case {
        uint8_t y, u, v, alpha;
        uint32_t word;
    };
    // Each colour channel is the smaller of its opaque value and alpha: 254 under alpha 100
    // becomes 0x64, while 130 under alpha 131 stays 0x82 and only the top byte is 0x83.
    const Case cases[] = {
        {235, 128, 128, 0, 0x00000000u},    // alpha 0: all bytes 0
        {16, 128, 128, 0, 0x00000000u},
        {235, 128, 128, 255, 0xfffefefeu},  // alpha 255: the opaque colour
        {81, 90, 240, 255, 0xfffe0000u},
        {235, 128, 128, 100, 0x64646464u},  // white limited to 100
        {81, 90, 240, 100, 0x64640000u},    // red: only R above alpha
        {128, 128, 128, 130, 0x82828282u},  // equal to alpha: kept
        {128, 128, 128, 131, 0x83828282u},
        {16, 128, 128, 1, 0x01000000u},
    };
    for (const Case& c : cases) {
        PictureContext pic(3, 3);
        pic.Fill(c.y, c.u, c.v);
        pic.Show();
        const int alpha_stride = 7;
        std::vector<uint8_t> alpha(alpha_stride * 3, c.alpha);
        pic.AttachAlpha(alpha.data(), alpha_stride);
        Buffer buf(3, 3, 16);
        ASSERT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), 0);
        ExpectImage(buf, 3, 3, [&](int, int) { return c.word; }, "alpha");
    }
}

TEST(BgraImage, AlphaSamplesFollowThePixel) {
    for (int width : {1, 4, 5}) {
        for (int height : {1, 2, 5}) {
            PictureContext pic(width, height);
            pic.FillPattern(static_cast<uint32_t>(width * 7 + height));
            pic.Show();
            const int alpha_stride = width + 3;
            std::vector<uint8_t> alpha(static_cast<size_t>(alpha_stride) * height);
            // Every fifth sample is 0; the others are i * 37 modulo 256, such as 37 for i = 1 and
            // 3 for i = 7. At most 40 samples are filled, so none of these others is 0.
            for (size_t i = 0; i < alpha.size(); ++i)
                alpha[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : (i * 37) & 0xff);
            pic.AttachAlpha(alpha.data(), alpha_stride);
            // Odd heights go bottom-up and height 2 goes top-down. Alpha is looked up by picture
            // row in both, so it must turn over together with the colour.
            Buffer buf(width, height, 4 * width + 4, height % 2);
            ASSERT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), 0);
            ExpectImage(buf, width, height, [&](int col, int row) {
                const uint32_t a = alpha[static_cast<size_t>(row) * alpha_stride + col];
                if (a == 0)
                    return 0u;
                const uint32_t rgb = pic.Expected32(col, row);
                uint32_t word = a << 24;
                for (int shift : {16, 8, 0}) {
                    const uint32_t ch = (rgb >> shift) & 0xff;
                    word |= (ch < a ? ch : a) << shift;
                }
                return word;
            }, "alpha pattern");
        }
    }
}

TEST(BgraImage, RefusedOrMissingWritesNothing) {
    struct Case {
        const char* name;
        bool picture;
        uint32_t format;
        int width, height, row_bytes;
        bool null_pixels;
        int result;
    };
    // Without a picture the result is 0 even for format 4: a missing picture outweighs a bad
    // format. With one, an image narrower, wider or shorter than the picture is refused, and so
    // are rows of 15 or -16 bytes where 4 * 4 = 16 are needed.
    const Case cases[] = {
        {"no picture yet", false, 3, 4, 2, 16, false, 0},
        {"format 0", true, 0, 4, 2, 16, false, kImageBadFormat},
        {"format 2", true, 2, 4, 2, 16, false, kImageBadFormat},
        {"format 4", true, 4, 4, 2, 16, false, kImageBadFormat},
        {"no picture, bad format", false, 4, 4, 2, 16, false, 0},
        // Images that cannot hold the picture.
        {"narrower", true, 3, 3, 2, 16, false, kImageBadFormat},
        {"wider", true, 3, 5, 2, 20, false, kImageBadFormat},
        {"shorter", true, 3, 4, 1, 16, false, kImageBadFormat},
        {"rows too short", true, 3, 4, 2, 15, false, kImageBadFormat},
        {"negative rows", true, 3, 4, 2, -16, false, kImageBadFormat},
        {"null pixels", true, 3, 4, 2, 16, true, kImageBadFormat},
    };
    for (const Case& c : cases) {
        PictureContext pic(4, 2);
        pic.Fill(128, 128, 128);
        if (c.picture)
            pic.Show();
        // The real buffer keeps its 4 x 2 pixels and 20-byte rows whatever the image claims, so a
        // write made despite a refusal shows in the sentinels.
        Buffer buf(4, 2, 20);
        buf.image.format = c.format;
        buf.image.width = c.width;
        buf.image.height = c.height;
        buf.image.row_bytes = c.row_bytes;
        if (c.null_pixels)
            buf.image.pixels = nullptr;
        EXPECT_EQ(CreateBGRAFromYUV(pic.context(), &buf.image), c.result) << c.name;
        EXPECT_TRUE(buf.AllSentinel()) << c.name;
    }
    PictureContext pic(4, 2);
    pic.Show();
    EXPECT_EQ(CreateBGRAFromYUV(pic.context(), nullptr), 0);
}

TEST(BgraImage, ConvertersIgnoreTheImageSizeAndTheExtraArgument) {
    // The converters take the size from their arguments; the image supplies
    // only the destination, row order and row length.
    PictureContext pic(3, 2);
    pic.FillPattern(21);
    pic.Show();
    const ContextPicture_t& p = pic.picture();
    Buffer buf(3, 2, 12);
    // A converter that took its size from the image would now write no pixels, and the check below
    // would fail.
    buf.image.width = 0;
    buf.image.height = 0;
    ConvertCharYUV12ToBGRA(pic.converter(), 3, 2, p.luma_stride, p.chroma_stride, p.planes[0],
                           p.planes[1], p.planes[2], &buf.image, 12345);
    buf.image.width = 3;
    buf.image.height = 2;
    ExpectImage(buf, 3, 2, [&](int col, int row) { return pic.Expected32(col, row); }, "plain");
}

}  // namespace
