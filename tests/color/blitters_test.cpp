// The RGB blitters: pixel values in every layout, the output for a missing
// picture, and spans against single-pixel blits at every start and length.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "color/RgbBlitters.h"
#include "tests/color/PictureContext.h"
#include "tests/support/TestColours.h"

namespace {

// Checks the RGB blitters, which turn positions in the context's current picture into 32-bit or
// 16-bit pixels. Tests fill a PictureContext, call Show, and blit single pixels or spans. The
// checks build on each other: constants pin a few colours, Expected32 pins single pixels by
// position, and single pixels then serve as the reference for spans. Other tests cover positions
// with nothing to read: no picture, no context, or a place outside the planes.
const EPixelFormat kFormats[] = {ePixelFormatRGB555, ePixelFormatRGB565, ePixelFormatARGB4444};

// If the blit wrote nothing, 0x5a5a would come back rather than the 0 that is expected for a
// missing picture.
uint16_t Single16(void* ctx, long col, long row, EPixelFormat format) {
    uint16_t out = 0x5a5a;
    BlitYUVto16Single(ctx, col, row, &out, format);
    return out;
}

uint32_t Single32(void* ctx, long col, long row) {
    uint32_t out = 0x5a5a5a5a;
    BlitYUVto32Single(ctx, col, row, &out);
    return out;
}

// The test colours, then two more.
std::vector<TestColour> ExampleColours() {
    std::vector<TestColour> cases(std::begin(kTestColours), std::end(kTestColours));
    // Clamped above in every channel field: guard and low bits must not
    // leak into the 16-bit fields.
    cases.push_back({255, 255, 255, 0xffff77ffu, 0x7ddf, 0xfb9f, 0xff7f});
    // Green 0x87 is 135. RGB555 keeps its top five bits, 16, and 16 << 5 is 0x0200. RGB565 gives
    // 0x0400, which is 16 << 6: the lowest of its six green bits stays 0, where 135 >> 2 = 33
    // would give 0x0420. ARGB4444 keeps 8 and has alpha f.
    cases.push_back({0, 0, 0, 0xff008700u, 0x0200, 0x0400, 0xf080});
    return cases;
}

TEST(Blitters, ExamplePixelsInEveryLayout) {
    for (const TestColour& c : ExampleColours()) {
        PictureContext pic(4, 2);
        pic.Fill(c.y, c.u, c.v);
        pic.Show();
        void* ctx = pic.context();
        // Same order as kFormats, since one index f picks both the format and its expected value.
        const uint16_t want16[] = {c.rgb555, c.rgb565, c.argb4444};
        EXPECT_EQ(Single32(ctx, 1, 1), c.argb) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        uint32_t span32[3] = {};
        // The span starts at an odd column, so it begins with the second pixel of a chroma pair
        // and goes on into the next pair.
        BlitYUVto32(ctx, 1, 0, 3, span32);
        for (uint32_t p : span32)
            EXPECT_EQ(p, c.argb) << int(c.y) << "," << int(c.u) << "," << int(c.v);
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(Single16(ctx, 2, 1, kFormats[f]), want16[f])
                << "format " << kFormats[f] << " at " << int(c.y) << "," << int(c.u) << ","
                << int(c.v);
            uint16_t span16[3] = {};
            BlitYUVto16(ctx, 0, 1, 3, span16, kFormats[f]);
            for (uint16_t p : span16)
                EXPECT_EQ(p, want16[f]) << "format " << kFormats[f];
            const uint32_t a = c.argb;
            EXPECT_EQ(PackRgb16((a >> 16) & 0xff, (a >> 8) & 0xff, a & 0xff, kFormats[f]),
                      want16[f])
                << "format " << kFormats[f];
        }
    }
}

TEST(Blitters, UnknownFormatValuesPackAsRgb555) {
    PictureContext pic(2, 2);
    pic.Fill(128, 128, 128);
    pic.Show();
    // Luma 128 with neutral chroma is grey 130. 130 >> 3 is 16, and 16 << 10 | 16 << 5 | 16 is
    // 0x4210. As RGB565 the same grey would be 0x8410, so the two layouts can be told apart here.
    for (int value : {0, 3, 7}) {
        const auto format = static_cast<EPixelFormat>(value);
        EXPECT_EQ(Single16(pic.context(), 0, 0, format), 0x4210) << value;
        uint16_t span[2] = {};
        BlitYUVto16(pic.context(), 0, 0, 2, span, format);
        EXPECT_EQ(span[0], 0x4210) << value;
        EXPECT_EQ(span[1], 0x4210) << value;
        EXPECT_EQ(PackRgb16(130, 130, 130, format), 0x4210) << value;
    }
}

TEST(Blitters, MissingPictureOutputs) {
    struct Case {
        const char* name;
        bool null_planes;
    };
    // Show is not called in either case, so the plane pointers are null in both; the second case
    // also clears planes_block.
    for (const Case& c : {Case{"no picture yet", false}, Case{"no planes block", true}}) {
        PictureContext pic(8, 2);
        if (c.null_planes)
            pic.DropPlanesBlock();
        void* ctx = pic.context();
        uint32_t span32[6] = {1, 1, 1, 1, 1, 1};
        BlitYUVto32(ctx, 1, 0, 4, span32);
        // A missing picture still fills the span, with opaque black, but nothing beyond the count
        // of 4.
        const uint32_t want32[6] = {0xff000000u, 0xff000000u, 0xff000000u, 0xff000000u, 1, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(span32[i], want32[i]) << c.name << " pixel " << i;
        EXPECT_EQ(Single32(ctx, 3, 1), 0xff000000u) << c.name;
        for (EPixelFormat f : kFormats) {
            uint16_t span16[6] = {7, 7, 7, 7, 7, 7};
            BlitYUVto16(ctx, 0, 1, 4, span16, f);
            // The value is 0 in each layout. For ARGB4444 that differs from packed black, 0xf000:
            // the alpha bits are 0 as well.
            const uint16_t want16[6] = {0, 0, 0, 0, 7, 7};
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(span16[i], want16[i]) << c.name << " format " << f << " pixel " << i;
            EXPECT_EQ(Single16(ctx, 0, 0, f), 0) << c.name << " format " << f;
        }
        uint32_t untouched = 9;
        BlitYUVto32(ctx, 0, 0, 0, &untouched);
        EXPECT_EQ(untouched, 9u) << c.name << ": count 0";
    }
}

TEST(Blitters, NullContextWritesNothing) {
    uint32_t span32[4] = {1, 2, 3, 4};
    uint16_t span16[4] = {5, 6, 7, 8};
    uint32_t one32 = 9;
    uint16_t one16 = 10;
    // Unlike a missing picture, a null context yields no black pixels: the calls return 0 and
    // leave the destination as it was.
    EXPECT_EQ(BlitYUVto32(nullptr, 0, 0, 4, span32), 0);
    EXPECT_EQ(BlitYUVto32Single(nullptr, 0, 0, &one32), 0);
    EXPECT_EQ(BlitYUVto16(nullptr, 0, 0, 4, span16, ePixelFormatRGB565), 0);
    EXPECT_EQ(BlitYUVto16Single(nullptr, 0, 0, &one16, ePixelFormatRGB565), 0);
    EXPECT_EQ(span32[0], 1u);
    EXPECT_EQ(span32[3], 4u);
    EXPECT_EQ(span16[0], 5);
    EXPECT_EQ(span16[3], 8);
    EXPECT_EQ(one32, 9u);
    EXPECT_EQ(one16, 10);
}

// Every pixel of a picture of varied samples against the addressing rule, in
// both widths of output.
TEST(Blitters, SinglePixelsFollowTheAddressingRule) {
    // Both sides are odd, so the last column, 10, and the last row, 6, have chroma column 5 and
    // chroma row 3 to themselves.
    PictureContext pic(11, 7);
    pic.FillPattern(3);
    pic.Show();
    void* ctx = pic.context();
    for (int row = 0; row < pic.height(); ++row) {
        for (int col = 0; col < pic.width(); ++col) {
            const uint32_t want = pic.Expected32(col, row);
            ASSERT_EQ(Single32(ctx, col, row), want) << col << "," << row;
            for (EPixelFormat f : kFormats)
                ASSERT_EQ(Single16(ctx, col, row, f),
                          PackRgb16((want >> 16) & 0xff, (want >> 8) & 0xff, want & 0xff, f))
                    << col << "," << row << " format " << f;
        }
    }
}

// Spans of every start column (both parities) and every length that fits,
// on rows of both parities, against single-pixel blits; the word after the
// span stays untouched.
TEST(Blitters, SpansEqualSinglePixels) {
    PictureContext pic(13, 4);
    pic.FillPattern(11);
    pic.Show();
    void* ctx = pic.context();
    const int w = pic.width();
    for (int row : {0, 1, 2, 3}) {
        for (int col = 0; col < w; ++col) {
            // The longest span from a column ends at the last pixel of the row: 13 pixels from
            // column 0, one from column 12. That makes 13 * 14 / 2 = 91 spans for each row.
            for (int count = 1; col + count <= w; ++count) {
                std::vector<uint32_t> out32(count + 1, 0x12345678u);
                BlitYUVto32(ctx, col, row, count, out32.data());
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(out32[i], Single32(ctx, col + i, row))
                        << "row " << row << " col " << col << " count " << count << " i " << i;
                ASSERT_EQ(out32[count], 0x12345678u) << "col " << col << " count " << count;
                for (EPixelFormat f : kFormats) {
                    std::vector<uint16_t> out16(count + 1, 0x1234);
                    BlitYUVto16(ctx, col, row, count, out16.data(), f);
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ(out16[i], Single16(ctx, col + i, row, f))
                            << "row " << row << " col " << col << " count " << count
                            << " i " << i << " format " << f;
                    ASSERT_EQ(out16[count], 0x1234) << "col " << col << " count " << count;
                }
            }
        }
    }
}

TEST(Blitters, SpanConversionTakesPlaneOriginsAndStrides) {
    PictureContext pic(6, 4);
    pic.FillPattern(5);
    pic.Show();
    const ContextPicture_t& p = pic.picture();
    uint32_t out[3] = {};
    // The plane pointers are the planes' first samples, and the position goes in separately. From
    // (3, 3) the span covers columns 3 to 5 of the last row: the first pixel takes chroma column
    // 1, the other two share chroma column 2.
    ConvertCharYUV12ToRGBASpan(pic.converter(), p.width, p.height, p.luma_stride, p.chroma_stride,
                               p.planes[0], p.planes[1], p.planes[2], out, 3, 3, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], pic.Expected32(3 + i, 3)) << i;
    uint16_t one = 0;
    ConvertCharYUV12ToRGB16Single(pic.converter(), p.width, p.height, p.luma_stride,
                                  p.chroma_stride, p.planes[0], p.planes[1], p.planes[2], &one, 5,
                                  2, ePixelFormatARGB4444);
    const uint32_t want = pic.Expected32(5, 2);
    EXPECT_EQ(one, PackRgb16((want >> 16) & 0xff, (want >> 8) & 0xff, want & 0xff,
                             ePixelFormatARGB4444));
}

// A host request that strays outside the picture reads nothing outside the
// planes: those pixels come out as for a missing picture, the rest as usual.
TEST(Blitters, PixelsOutsideThePictureComeOutAsMissing) {
    PictureContext pic(6, 4);
    pic.FillPattern(9);
    pic.Show();
    void* ctx = pic.context();
    struct Case {
        long col, row;
        int count;
    };
    // Columns -3 to 1 give three missing pixels and then two real ones; ten pixels from -2 leave
    // the picture on both sides. The last span ends at 0x7ffffff0 + 15 = 0x7fffffff, the largest
    // value of a 32-bit long, so the sum of column and count still fits where long has 32 bits.
    const Case cases[] = {
        {-3, 1, 5}, {4, 2, 5}, {-2, 0, 10}, {0, -1, 3}, {1, 4, 3}, {6, 0, 2}, {-9, 3, 4},
        {0x7ffffff0L, 1, 15},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> out32(c.count, 1);
        BlitYUVto32(ctx, c.col, c.row, c.count, out32.data());
        std::vector<uint16_t> out16(c.count, 1);
        BlitYUVto16(ctx, c.col, c.row, c.count, out16.data(), ePixelFormatRGB565);
        for (int i = 0; i < c.count; ++i) {
            const long col = c.col + i;
            // The 6 and 4 repeat the size of pic and must change with it. A row outside the
            // picture makes the whole span missing, whatever its columns.
            const bool inside = col >= 0 && col < 6 && c.row >= 0 && c.row < 4;
            const uint32_t want32 =
                inside ? pic.Expected32(static_cast<int>(col), static_cast<int>(c.row))
                       : 0xff000000u;
            EXPECT_EQ(out32[i], want32) << c.col << "," << c.row << " i " << i;
            // Single blits must agree with spans on the pixels outside the picture as well.
            EXPECT_EQ(Single32(ctx, col, c.row), want32) << col << "," << c.row;
            const uint16_t want16 =
                inside ? PackRgb16((want32 >> 16) & 0xff, (want32 >> 8) & 0xff, want32 & 0xff,
                                   ePixelFormatRGB565)
                       : 0;
            EXPECT_EQ(out16[i], want16) << c.col << "," << c.row << " i " << i;
            EXPECT_EQ(Single16(ctx, col, c.row, ePixelFormatRGB565), want16)
                << col << "," << c.row;
        }
    }
}

}  // namespace
