// The round trip: streams from the encoder, decoded through the decompress
// context, give pictures equal to the encoder's reconstruction bit for bit,
// frame by frame, over the whole decoded (padded) area.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "encoder/StreamEncoder.h"
#include "encoder/SyntaxStats.h"
#include "tools/qvenc/ContextDecoder.h"
#include "tools/qvenc/Corpus.h"
#include "tools/qvenc/YuvView.h"

namespace {

// Runs the encoder and a decoder context in lock step: each picture is encoded, its bytes are
// decoded at once, and the result is held against the encoder's own reconstruction. RunCases loads
// the pictures of a table entry, gives it a decoder of its own and lets EncodeAndCompare fill an
// Outcome; it then checks the quality floor and the syntax counts. Those counts show that a
// feature asked for was really coded, which equal pictures alone would not. The size-change test
// calls EncodeAndCompare directly, because there one decoder has to live through several streams.
qv::PictureSource Clip(const char* name, int first = 0) {
    qv::PictureSource s;
    s.clip = name;
    s.first = first;
    return s;
}

qv::PictureSource Scene(qv::SyntheticPattern pattern, int width, int height, unsigned seed) {
    qv::PictureSource s;
    s.scene = qv::SyntheticScene{pattern, width, height, seed};
    return s;
}

// The defaults describe a plain version 0 stream at quantiser 8, so a test names just the settings
// its cases are about.
struct Options {
    int quant = 8;
    int version = 0;
    int disposable = 0;
    int stuffing = 0;
    bool sweep = false;
    int64_t bitrate = 0;
    bool use_skip = true;
};

// A field added to Options has no effect until it is copied here. Settings without a field in
// Options, such as keyint and threads, stay at the encoder's defaults.
qvenc::EncoderConfig Config(const Options& o) {
    qvenc::EncoderConfig c;
    c.quant = o.quant;
    c.version = o.version;
    c.disposable = o.disposable;
    c.stuffing = o.stuffing;
    c.dquant_sweep = o.sweep;
    c.bitrate = o.bitrate;
    c.use_skip = o.use_skip;
    return c;
}

struct Case {
    const char* name;
    qv::PictureSource source;
    int frames;
    Options options;
    double min_psnr;   // luma, every frame: a guard against a useless encoder
    // One-sided: false does not forbid four-vector macroblocks, it just leaves their count
    // unchecked.
    bool expect_4v;    // the content makes four-vector macroblocks pay
};

// results grows frame by frame, while stats is set after the last picture, so after a fatal
// failure the two do not belong together.
struct Outcome {
    qvenc::SyntaxStats stats;
    std::vector<qvenc::FrameResult> results;
};

// Encodes the pictures and checks every decoded frame against the
// reconstruction; returns what the encoder reports.
void EncodeAndCompare(const char* name, const std::vector<qv::YuvPicture>& pictures,
                      const qvenc::EncoderConfig& config, qv::ContextDecoder* decoder,
                      Outcome* outcome) {
    std::string error;
    // The first picture fixes the stream's size, so the list must not be empty and its pictures
    // must share one size.
    std::unique_ptr<qvenc::StreamEncoder> encoder =
        qvenc::StreamEncoder::Open(config, pictures[0].width, pictures[0].height, &error);
    ASSERT_TRUE(encoder) << name << ": " << error;
    for (size_t i = 0; i < pictures.size(); ++i) {
        qvenc::EncodedFrame encoded;
        ASSERT_TRUE(encoder->Encode(qv::ViewOf(pictures[i]), &encoded)) << name << " frame " << i;
        const std::vector<uint8_t>& frame = encoded.bytes;
        const qvenc::FrameResult& result = encoded.result;
        // Decoding comes before the next Encode, while reconstruction() still belongs to this
        // picture.
        qv::DecodedFrame decoded = decoder->Decode(frame.data(), frame.size());
        // A frame that fails to decode ends the run, since later inter pictures would build on it.
        // A wrong type below is just noted, and the pixels are still compared.
        ASSERT_EQ(decoded.status, 0) << name << " frame " << i;
        EXPECT_EQ(decoded.type, result.type) << name << " frame " << i;
        std::string where;
        ASSERT_TRUE(qv::FrameEqualsReconstruction(decoded, encoder->reconstruction(), &where))
            << name << " frame " << i << ": " << where;
        outcome->results.push_back(result);
    }
    outcome->stats = encoder->stats();
}

// Returns void because the ASSERT macros leave a function with a plain return; callers see a
// failure through the test's state, not through a result.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::vector<qv::YuvPicture> pictures;
        std::string error;
        ASSERT_TRUE(qv::LoadPictures(c.source, c.frames, QV_MEDIA_DIR, &pictures, &error))
            << error;
        // A new decoder for each case keeps pictures and sizes of the case before from reaching
        // this one.
        qv::ContextDecoder decoder;
        ASSERT_TRUE(decoder.ok());
        Outcome outcome;
        EncodeAndCompare(c.name, pictures, Config(c.options), &decoder, &outcome);
        // An ASSERT inside EncodeAndCompare leaves that function alone. Without this test the
        // checks below would run on a half-filled outcome.
        if (::testing::Test::HasFatalFailure())
            return;
        const qvenc::SyntaxStats& s = outcome.stats;
        for (size_t i = 0; i < outcome.results.size(); ++i)
            EXPECT_GE(outcome.results[i].psnr[0], c.min_psnr) << c.name << " frame " << i;
        // The checks on counts apply when the case asks for the feature. Without them a case could
        // pass although the encoder never produced a disposable picture.
        if (c.options.disposable > 0) {
            EXPECT_GT(s.element[qvenc::kSynPictureDisposable], 0u) << c.name;
        }
        if (c.expect_4v) {
            EXPECT_GT(s.element[qvenc::kSynMbInter4V], 0u) << c.name;
        }
        if (c.options.stuffing > 0) {
            // Stuffing is counted apart for intra and inter pictures; either kind is enough, hence
            // the sum.
            EXPECT_GT(s.element[qvenc::kSynStuffingIntra] + s.element[qvenc::kSynStuffingInter], 0u)
                << c.name;
        }
        uint64_t escapes_v0 = s.element[qvenc::kSynEscapeV0];
        uint64_t escapes_v1 =
            s.element[qvenc::kSynEscapeV1Short] + s.element[qvenc::kSynEscapeV1Long];
        // Each version must stay clear of the other's escape codes: a version 0 case requires the
        // version 1 sum to be 0, and a version 1 case the reverse. Escapes of the stream's own
        // version are not required to occur.
        EXPECT_EQ(c.options.version == 0 ? escapes_v1 : escapes_v0, 0u) << c.name;
    }
}

// The quality floors follow the settings: 36 dB at quantiser 3, 30 dB at quantiser 8, and less for
// the sweep, which starts from 20, and for rate control.
TEST(RoundTrip, NaturalClips) {
    using qv::SyntheticPattern;
    Options v0{};
    v0.quant = 8;
    v0.disposable = 2;
    Options v1 = v0;
    v1.version = 1;
    v1.quant = 3;
    v1.disposable = 1;  // every inter picture from the key frame
    Options sweep{};
    sweep.version = 1;
    sweep.sweep = true;
    sweep.quant = 20;
    Options rate{};
    rate.version = 1;
    rate.bitrate = 150000;
    // Picture numbers are those of the trimmed clips in tests/media (its
    // README maps them to the original clips).
    RunCases({
        {"astronaut v0 disposable", Clip("astronaut_352x288.y4m"), 3, v0, 30.0, true},
        {"astronaut v1 fine", Clip("astronaut_352x288.y4m", 3), 3, v1, 36.0, false},
        {"coffee v0 disposable", Clip("coffee_176x144.y4m"), 4, v0, 30.0, true},
        {"coffee v1 fine", Clip("coffee_176x144.y4m", 20), 3, v1, 36.0, false},
        {"coffee v1 quantiser sweep", Clip("coffee_176x144.y4m", 5), 3, sweep, 24.0, false},
        {"coffee rate control", Clip("coffee_176x144.y4m", 23), 4, rate, 26.0, false},
    });
}

// Sides that are not multiples of 16 make the coded area larger than the picture. At 33x17, one
// column reaches into a third macroblock and one row into a second, so 3 by 2 macroblocks are
// coded.
TEST(RoundTrip, AwkwardSizes) {
    using qv::SyntheticPattern;
    Options a{};
    a.disposable = 2;
    Options b = a;
    b.version = 1;
    b.quant = 4;
    b.stuffing = 2;
    // Copied from b, so quantiser 4, stuffing and disposable pictures stay on; the version goes
    // back to 0 and skipping is turned off.
    Options noskip = b;
    noskip.use_skip = false;
    noskip.version = 0;
    RunCases({
        {"16x16", Scene(SyntheticPattern::kDrift, 16, 16, 1), 4, a, 25.0, false},
        {"1x1", Scene(SyntheticPattern::kDrift, 1, 1, 2), 3, b, 25.0, false},
        {"33x17 odd", Scene(SyntheticPattern::kDrift, 33, 17, 3), 5, b, 25.0, false},
        {"17x33 odd", Scene(SyntheticPattern::kDrift, 17, 33, 4), 5, a, 25.0, false},
        {"40x24", Scene(SyntheticPattern::kDrift, 40, 24, 5), 4, noskip, 25.0, false},
        {"71x49", Scene(SyntheticPattern::kDrift, 71, 49, 6), 4, b, 25.0, false},
        {"64x64 bands", Scene(SyntheticPattern::kHorizontalBands, 64, 64, 7), 4, a, 25.0, false},
        {"48x61 bands", Scene(SyntheticPattern::kVerticalBands, 48, 61, 8), 4, b, 25.0, false},
        {"300x20", Scene(SyntheticPattern::kDrift, 300, 20, 9), 3, a, 25.0, false},
    });
}

TEST(RoundTrip, SizeChangeInMidStream) {
    // One decoder follows the encoders of three sizes in turn, as the
    // plug-in does: the context is replaced for each new size.
    qv::ContextDecoder decoder;
    ASSERT_TRUE(decoder.ok());
    struct Part {
        int width, height, version;
    };
    // 48x32 comes back after a larger size and with the other version, so neither the size nor the
    // version left by an earlier part may linger in the decoder.
    const Part parts[] = {{48, 32, 0}, {176, 144, 1}, {48, 32, 1}, {33, 65, 0}};
    for (const Part& p : parts) {
        std::vector<qv::YuvPicture> pictures;
        std::string error;
        ASSERT_TRUE(qv::LoadPictures(Scene(qv::SyntheticPattern::kDrift, p.width, p.height, 12),
                                     3, QV_MEDIA_DIR, &pictures, &error));
        Options o{};
        o.version = p.version;
        Outcome outcome;
        EncodeAndCompare("size change", pictures, Config(o), &decoder, &outcome);
        // The parts share the decoder, so after a failure the later ones would say little about
        // their own sizes.
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
