/*
 * Checks MD5 digests against known values, then uses the digest to check how pictures are hashed
 * and how the result is written as a line of text. Digest gives the one-update result that the
 * piecewise and picture tests compare with, so those tests rest on the known values. A picture
 * must hash like its visible bytes packed together, Y then U then V. The text line must survive
 * parsing and formatting again, and small departures from its form must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/FrameMd5.h"
#include "formats/Md5.h"
#include "formats/PictureTypes.h"

namespace {

std::string Digest(const std::string& text) {
    qv::Md5 md5;
    md5.Update(text.data(), text.size());
    return md5.FinalHex();
}

TEST(Md5, KnownDigests) {
    // RFC 1321 test suite, plus lengths around the 56- and 64-byte padding limits.
    struct Case {
        std::string input;
        const char* digest;
    };
    // 55 bytes is the longest tail that shares its block with the padding: 55 + 1 marker byte + 8
    // length bytes = 64. At 56 a second block is needed.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(c.input), c.digest) << "length " << c.input.size();
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text.push_back(static_cast<char>(i * 37 + 11));
    const std::string whole = Digest(text);
    // The 300 bytes make four whole blocks and a tail of 44. The splits leave the first update
    // just short of a block, exactly on its edge or just past it.
    for (size_t split : {size_t{1}, size_t{55}, size_t{63}, size_t{64}, size_t{65}, size_t{200}}) {
        qv::Md5 md5;
        md5.Update(text.data(), split);
        md5.Update(text.data() + split, text.size() - split);
        EXPECT_EQ(md5.FinalHex(), whole) << "split at " << split;
    }
}

// Lengths around the 56- and 64-byte edges of the padding, fed in pieces of
// every size from 1 to 70 bytes: the digest must not depend on the feeding.
TEST(Md5, PiecesOfEverySizeGiveTheWholeDigest) {
    // 119 and 120 repeat the 55 and 56 edge one block later: 119 + 1 + 8 = 128.
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string data;
        for (size_t i = 0; i < length; ++i)
            data.push_back(static_cast<char>(i * 7 + 3));
        const std::string whole = Digest(data);
        // Pieces longer than 64 bytes make a single update cross a block edge whatever is already
        // buffered.
        for (size_t piece = 1; piece <= 70; ++piece) {
            qv::Md5 md5;
            for (size_t at = 0; at < length; at += piece)
                md5.Update(data.data() + at, std::min(piece, length - at));
            ASSERT_EQ(md5.FinalHex(), whole) << "length " << length << " piece " << piece;
        }
    }
}

// The long vector of the algorithm's definition: one million 'a'.
TEST(Md5, MillionA) {
    EXPECT_EQ(Digest(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(FrameMd5, CoversOnlyTheVisibleAreaInPlaneOrder) {
    // A 3x3 picture (chroma 2x2) stored with strides wider than the rows and
    // junk in the unused columns.
    const int w = 3, h = 3, ls = 8, cs = 5;
    std::vector<uint8_t> y(ls * h, 0xee), u(cs * 2, 0xdd), v(cs * 2, 0xcc);
    std::string tight;
    // The assignment inside push_back puts one value in both the strided plane and the packed
    // string, so the two cannot drift apart. Row 2 holds 20, 21, 22.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            tight.push_back(static_cast<char>(y[r * ls + c] = static_cast<uint8_t>(10 * r + c)));
    // U goes in whole before V, which fixes the plane order; U holds 100 to 103 and V 200 to 203.
    for (std::vector<uint8_t>* plane : {&u, &v})
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                tight.push_back(static_cast<char>((*plane)[r * cs + c] =
                                                      static_cast<uint8_t>(plane == &u ? 100 + r * 2 + c : 200 + r * 2 + c)));
    EXPECT_EQ(qv::PictureMd5(y.data(), ls, u.data(), v.data(), cs, w, h), Digest(tight));
}

TEST(FrameMd5, LineFormatRoundTrips) {
    qv::FrameMd5Entry e;
    e.frame = 7;
    e.status = "0";
    e.width = 352;
    e.height = 288;
    e.type = 2;
    e.md5 = "0123456789abcdef0123456789abcdef";
    const std::string line = qv::FormatFrameMd5(e);
    EXPECT_EQ(line, "frame=7 status=0 size=352x288 type=D md5=0123456789abcdef0123456789abcdef");
    qv::FrameMd5Entry parsed;
    ASSERT_TRUE(qv::ParseFrameMd5(line, &parsed));
    EXPECT_EQ(qv::FormatFrameMd5(parsed), line);
    // A dash stands for an unknown type and for an absent digest. The status is kept as text,
    // which lets both codes and words through.
    ASSERT_TRUE(qv::ParseFrameMd5("frame=3 status=12 size=0x0 type=- md5=-", &parsed));
    EXPECT_EQ(parsed.status, "12");
    EXPECT_EQ(parsed.type, qv::kUnknownPictureType);
    EXPECT_EQ(parsed.md5, "-");
    // Programs without a decoder code name the outcome in a word.
    ASSERT_TRUE(qv::ParseFrameMd5("frame=4 status=concealed size=16x16 type=P md5=-", &parsed));
    EXPECT_EQ(parsed.status, "concealed");
}

TEST(FrameMd5, RejectsMalformedLines) {
    // Apart from the empty line, each one departs from the accepted form in one spot. A
    // scanf-style parser would let the double space and the leading zero through.
    const char* const lines[] = {
        "",
        "frame=1 status=0 size=16x16 type=I",
        "frame=1 status=0 size=16x16 type=I md5=0123",
        "frame=1 status=0 size=16x16 type=I md5=0123456789ABCDEF0123456789abcdef",
        "frame=1 status=0 size=16x16 type=I md5=0123456789abcdef0123456789abcdef extra",
        "frame=1  status=0 size=16x16 type=I md5=-",
        "frame=01 status=0 size=16x16 type=I md5=-",
        "frame=1 status=0 size=16*16 type=I md5=-",
        "frame=1 status=0 size=16x16 type=0 md5=-",
        "frame=1 status=0 size=16x16 type=X md5=-",
        "frame=1 status= size=16x16 type=I md5=-",
        "frame=1 status=Failed size=16x16 type=I md5=-",
    };
    qv::FrameMd5Entry parsed;
    for (const char* line : lines)
        EXPECT_FALSE(qv::ParseFrameMd5(line, &parsed)) << line;
}

}  // namespace
