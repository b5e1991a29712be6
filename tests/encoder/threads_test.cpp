// The wavefront: a picture coded on several threads is the picture coded on
// one, byte for byte, with the same syntax counts, for every thread count,
// picture size and mode mix; under rate control every count codes on one
// thread and gives the same stream too. Labelled `threads`: the
// ThreadSanitizer build runs it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "encoder/StreamEncoder.h"
#include "encoder/SyntaxStats.h"
#include "tools/qvenc/Corpus.h"
#include "tools/qvenc/YuvView.h"

namespace {

// Codes the same pictures once on one thread and then on 2, 3 and 8, and compares the results.
// Encode opens a new encoder for each run and returns the frames with the syntax counts as report
// text, so that one string comparison covers all the reported counts. The single-threaded run is
// the reference within each case; no stored stream is involved.
struct Encoded {
    std::vector<std::vector<uint8_t>> frames;
    std::string stats;
};

// The configuration is taken by value, so setting the thread count does not reach the caller's
// copy. If the encoder does not open, the failure is recorded and an empty result returned.
Encoded Encode(const std::vector<qv::YuvPicture>& pictures, qvenc::EncoderConfig config,
               int threads) {
    config.threads = threads;
    std::string error;
    std::unique_ptr<qvenc::StreamEncoder> encoder =
        qvenc::StreamEncoder::Open(config, pictures[0].width, pictures[0].height, &error);
    EXPECT_TRUE(encoder) << error;
    Encoded out;
    if (!encoder)
        return out;
    for (const qv::YuvPicture& picture : pictures) {
        qvenc::EncodedFrame frame;
        EXPECT_TRUE(encoder->Encode(qv::ViewOf(picture), &frame));
        // Stored even when Encode fails, so that index i stays picture i in every run.
        out.frames.push_back(frame.bytes);
    }
    out.stats = encoder->stats().Report();
    return out;
}

TEST(EncoderThreads, EveryThreadCountCodesTheSameStream) {
    struct Case {
        const char* name;
        qv::PictureSource source;
        int frames;
        int keyint, disposable;
        int64_t bitrate;
    };
    qv::PictureSource coffee;
    coffee.clip = "coffee_176x144.y4m";
    qv::PictureSource odd;
    odd.scene = qv::SyntheticScene{qv::SyntheticPattern::kDrift, 33, 65, 5};
    qv::PictureSource wide;
    wide.scene = qv::SyntheticScene{qv::SyntheticPattern::kDrift, 320, 16, 6};
    // The sizes vary how much can run side by side, counting rows of 16 lines: 176x144 has nine
    // rows, 33x65 has five, and 320x16 has one, where extra threads find no second row.
    const Case cases[] = {
        {"natural, key frames, disposable", coffee, 8, 4, 2, 0},
        {"33x65", odd, 4, 0, 0, 0},
        {"one row", wide, 3, 0, 0, 0},
        {"rate control", coffee, 6, 0, 0, 150000},
    };
    for (const Case& c : cases) {
        std::vector<qv::YuvPicture> pictures;
        std::string error;
        ASSERT_TRUE(qv::LoadPictures(c.source, c.frames, QV_MEDIA_DIR, &pictures, &error)) << error;
        qvenc::EncoderConfig config;
        config.keyint = c.keyint;
        config.disposable = c.disposable;
        config.bitrate = c.bitrate;
        const Encoded one = Encode(pictures, config, 1);
        for (int threads : {2, 3, 8}) {
            const Encoded many = Encode(pictures, config, threads);
            // Must hold before the loop, which indexes both lists by the same i.
            ASSERT_EQ(many.frames.size(), one.frames.size()) << c.name;
            for (size_t i = 0; i < one.frames.size(); ++i)
                EXPECT_EQ(many.frames[i], one.frames[i])
                    << c.name << ", " << threads << " threads, frame " << i;
            EXPECT_EQ(many.stats, one.stats) << c.name << ", " << threads << " threads";
        }
    }
}

TEST(EncoderThreads, CountsOutsideOneToSixtyFourAreRefused) {
    // 0 and 65 lie just outside the range at either end. The message must mention threads, so that
    // a refusal for another reason does not pass.
    for (int threads : {0, -1, 65}) {
        qvenc::EncoderConfig config;
        config.threads = threads;
        std::string error;
        EXPECT_FALSE(qvenc::StreamEncoder::Open(config, 16, 16, &error)) << threads;
        EXPECT_NE(error.find("threads"), std::string::npos) << error;
    }
}

}  // namespace
