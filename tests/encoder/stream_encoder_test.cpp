// The encoder's front door as an application uses it: what it refuses, key
// frames on request and by interval, pictures of any stride, and the end of
// a stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "encoder/StreamEncoder.h"
#include "tools/qvenc/SyntheticSource.h"
#include "tools/qvenc/YuvView.h"

namespace {

// Calls StreamEncoder directly, with no decoder, and judges it by its return values, error texts,
// picture types and bytes. Pictures come from one synthetic scene with a fixed seed, of which
// `frame` selects the moment, so a test can step through a moving sequence. Encoders that should
// open come from OpenOrFail; the refusal test calls Open itself, since it needs the error text.
// Each test builds its own encoders, so no state passes from one to another.
qv::YuvPicture Drift(int width, int height, int frame) {
    qv::YuvPicture picture;
    qv::MakeSyntheticPicture(qv::SyntheticScene{qv::SyntheticPattern::kDrift, width, height, 3},
                             frame, &picture);
    return picture;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A refused Open is
// therefore reported here and still returned as null, and the callers assert the pointer before
// using it.
std::unique_ptr<qvenc::StreamEncoder> OpenOrFail(const qvenc::EncoderConfig& config, int width,
                                                 int height) {
    std::string error;
    std::unique_ptr<qvenc::StreamEncoder> encoder =
        qvenc::StreamEncoder::Open(config, width, height, &error);
    EXPECT_TRUE(encoder) << error;
    return encoder;
}

TEST(StreamEncoder, OpenRefusesSizesAndSettingsOutOfRange) {
    struct Case {
        int width, height, quant;
        const char* says;
    };
    // The values stand one step outside the limits: 0 and 4097 for a side, 0 and 32 for the
    // quantiser. Each row breaks one setting, so the text in `says` must come from that one.
    const Case cases[] = {
        {0, 16, 8, "out of range"},    {16, 0, 8, "out of range"}, {4097, 16, 8, "out of range"},
        {16, 4097, 8, "out of range"}, {16, 16, 0, "quantiser"},   {16, 16, 32, "quantiser"},
    };
    for (const Case& c : cases) {
        qvenc::EncoderConfig config;
        config.quant = c.quant;
        std::string error;
        EXPECT_FALSE(qvenc::StreamEncoder::Open(config, c.width, c.height, &error))
            << c.width << "x" << c.height << " Q" << c.quant;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    // The largest side together with the smallest must open, which shows that the limits
    // themselves are allowed.
    EXPECT_TRUE(qvenc::StreamEncoder::Open(qvenc::EncoderConfig{}, 4096, 1, &error)) << error;
}

TEST(StreamEncoder, EncodeRefusesPicturesItCannotRead) {
    std::unique_ptr<qvenc::StreamEncoder> encoder = OpenOrFail(qvenc::EncoderConfig{}, 48, 32);
    ASSERT_TRUE(encoder);
    const qv::YuvPicture picture = Drift(48, 32, 0);
    const qv::YuvPicture other_size = Drift(32, 32, 0);
    struct Case {
        const char* what;
        qvenc::PictureView view;
        int type;
    };
    // The views hold plane pointers, so the pictures are named locals that outlive the list. Each
    // entry has a single fault.
    std::vector<Case> cases = {{"another size", qv::ViewOf(other_size), qvenc::kTypeAuto},
                               {"no U plane", qv::ViewOf(picture), qvenc::kTypeAuto},
                               {"short luma stride", qv::ViewOf(picture), qvenc::kTypeAuto},
                               {"type 4", qv::ViewOf(picture), 4},
                               {"type -2", qv::ViewOf(picture), -2}};
    // These edits go by position in the list above: entry 1 loses its U plane, and entry 2 gets a
    // luma stride of 47, one less than the width of 48. Reordering the list means changing the
    // indices.
    cases[1].view.planes[1] = nullptr;
    cases[2].view.strides[0] = 47;
    for (const Case& c : cases) {
        qvenc::EncodedFrame frame;
        // Marker bytes: a refused call must leave the caller's frame as it was, neither cleared
        // nor partly written.
        frame.bytes = {1, 2, 3};
        EXPECT_FALSE(encoder->Encode(c.view, &frame, c.type)) << c.what;
        EXPECT_EQ(frame.bytes, (std::vector<uint8_t>{1, 2, 3})) << c.what << ": frame touched";
    }
    qvenc::EncodedFrame frame;
    // The same encoder has just refused five calls and must still code a good picture.
    EXPECT_TRUE(encoder->Encode(qv::ViewOf(picture), &frame));
    EXPECT_FALSE(frame.bytes.empty());
    encoder->Close();
    EXPECT_FALSE(encoder->Encode(qv::ViewOf(picture), &frame));
    // After Close the view has no planes, so a caller must check the pointer before reading
    // pixels.
    EXPECT_EQ(encoder->reconstruction().planes[0], nullptr);
}

// Picture types over eight pictures: by the interval, and on request.
TEST(StreamEncoder, KeyFramesByIntervalAndOnRequest) {
    struct Case {
        int keyint;
        int forced;  // picture asked to be a key frame, or -1
        const char* types;
    };
    // An interval of 0 means no key frames after the first unless asked for. The interval counts
    // from the latest key frame, not from the picture number: with interval 4 and a request at
    // picture 2, the next key frame is picture 6, and picture 4 stays P.
    const Case cases[] = {
        {0, -1, "IPPPPPPP"},
        {3, -1, "IPPIPPIP"},
        {0, 5, "IPPPPIPP"},
        {4, 2, "IPIPPPIP"},
    };
    for (const Case& c : cases) {
        qvenc::EncoderConfig config;
        config.keyint = c.keyint;
        std::unique_ptr<qvenc::StreamEncoder> encoder = OpenOrFail(config, 32, 32);
        ASSERT_TRUE(encoder);
        std::string types;
        for (int i = 0; i < 8; ++i) {
            qvenc::EncodedFrame frame;
            const qv::YuvPicture picture = Drift(32, 32, i);
            ASSERT_TRUE(encoder->Encode(qv::ViewOf(picture), &frame,
                                        i == c.forced ? qvenc::kTypeIntra : qvenc::kTypeAuto));
            // Whatever is not intra is written as P, so these strings do not tell the kinds of
            // inter picture apart.
            types += frame.result.type == qvenc::kTypeIntra ? 'I' : 'P';
        }
        EXPECT_EQ(types, c.types) << "keyint " << c.keyint << ", forced " << c.forced;
    }
}

// The same pictures in planes with wider rows give the same frames and
// reconstructions; nothing is held back at the end.
TEST(StreamEncoder, AnyStrideGivesTheSameFrames) {
    // With odd sides the chroma size depends on rounding, so the loop below takes it from the view
    // and does not work it out again.
    constexpr int kWidth = 37;
    constexpr int kHeight = 21;
    // Two encoders are needed, because each predicts from the pictures it coded before.
    std::unique_ptr<qvenc::StreamEncoder> packed =
        OpenOrFail(qvenc::EncoderConfig{}, kWidth, kHeight);
    std::unique_ptr<qvenc::StreamEncoder> wide =
        OpenOrFail(qvenc::EncoderConfig{}, kWidth, kHeight);
    ASSERT_TRUE(packed && wide);
    for (int i = 0; i < 4; ++i) {
        const qv::YuvPicture picture = Drift(kWidth, kHeight, i);
        const qvenc::PictureView tight = qv::ViewOf(picture);
        std::vector<uint8_t> planes[3];
        qvenc::PictureView spread = tight;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? kWidth : tight.chroma_width();
            const int h = p == 0 ? kHeight : tight.chroma_height();
            // The padding differs by plane: 13 bytes for luma, 14 and 15 for the two chroma
            // planes. Using one plane's stride for another would then show up in the output.
            const int stride = w + 13 + p;
            // The filler differs from the copied pixels in general, so an encoder that took
            // padding for picture would code other bytes.
            planes[p].assign(static_cast<size_t>(stride) * h, 0xee);
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col)
                    planes[p][static_cast<size_t>(row) * stride + col] =
                        tight.planes[p][row * tight.strides[p] + col];
            spread.planes[p] = planes[p].data();
            spread.strides[p] = stride;
        }
        qvenc::EncodedFrame a;
        qvenc::EncodedFrame b;
        ASSERT_TRUE(packed->Encode(tight, &a));
        ASSERT_TRUE(wide->Encode(spread, &b));
        EXPECT_EQ(a.bytes, b.bytes) << "picture " << i;
        EXPECT_EQ(a.result.psnr[1], b.result.psnr[1]) << "picture " << i;
        const qvenc::PictureView ra = packed->reconstruction();
        const qvenc::PictureView rb = wide->reconstruction();
        ASSERT_EQ(ra.width, kWidth);
        ASSERT_EQ(ra.height, kHeight);
        // Each side is indexed with its own stride, as the two reconstructions need not be laid
        // out alike. Luma alone is compared here.
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col)
                ASSERT_EQ(ra.planes[0][row * ra.strides[0] + col],
                          rb.planes[0][row * rb.strides[0] + col]);
    }
    qvenc::EncodedFrame rest;
    EXPECT_FALSE(packed->Flush(&rest));
    EXPECT_TRUE(rest.bytes.empty());
}

}  // namespace
