// Damaged frames through the decompress context: every frame of every
// corpus stream cut at every byte length, and every single-bit flip of the
// leading bytes of the first frames (bounds in StreamCorpus.h). Each damaged frame is decoded from
// a block of exactly its size (so the sanitizer build sees a read past its end) into a BGRA image.
// Whatever the damage: only the documented result codes, the next intact
// frame decodes again, and closing the context returns every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "decoder/H263Decoder.h"
#include "tests/robustness/ContextDecoder.h"
#include "tests/robustness/StreamCorpus.h"
#include "tests/support/CountingAllocator.h"

namespace qvtest {
namespace {

// Failures are counted, and only the first few are reported in full.
constexpr int kReportedFailures = 5;

struct SweepCounts {
    size_t frames = 0;
    size_t decodes = 0;
    int failures = 0;
};

class Sweeper {
public:
    explicit Sweeper(const Stream& stream) : stream_(stream), decoder_(allocator_.get()) {}

    bool Open() { return decoder_.Open(stream_.width, stream_.height); }

    // Damage is applied to a frame of the context's own size, so that it
    // reaches the macroblock layer.
    bool FollowSize(size_t frame_index) {
        const Frame& frame = stream_.frames[frame_index];
        return decoder_.FollowSize(frame.data(), frame.size());
    }

    // Decodes one damaged copy: the attribute query the adapter makes, then
    // the decode itself.
    void DecodeDamaged(const Frame& damaged, size_t frame_index, const char* what, size_t where) {
        unsigned type = 0, width = 0, height = 0;
        const int attributes =
            decoder_.Attributes(damaged.data(), damaged.size(), &type, &width, &height);
        const int result = decoder_.Decode(damaged.data(), damaged.size());
        ++counts_.decodes;
        if ((attributes == kDecodeOk || attributes == kDecodeInvalid) &&
            IsDocumentedDecodeResult(result))
            return;
        if (++counts_.failures <= kReportedFailures)
            ADD_FAILURE() << stream_.name << " frame " << frame_index << " " << what << " " << where
                          << ": attributes " << attributes << ", decode " << result;
    }

    // The intact frame decodes after any damage, once an error left pending
    // by a damaged header has been reported.
    void DecodeIntact(size_t frame_index) {
        const Frame& frame = stream_.frames[frame_index];
        int result = decoder_.DecodeFollowingSize(frame.data(), frame.size());
        if (result == kDecodeOutOfData)
            result = decoder_.DecodeFollowingSize(frame.data(), frame.size());
        if (result != kDecodeOk && ++counts_.failures <= kReportedFailures)
            ADD_FAILURE() << stream_.name << " frame " << frame_index << " intact: " << result;
    }

    void Truncations(size_t frame_index) {
        const Frame& frame = stream_.frames[frame_index];
        for (size_t length = 0; length < frame.size(); ++length)
            DecodeDamaged(Frame(frame.begin(), frame.begin() + static_cast<long>(length)),
                          frame_index, "cut at", length);
        ++counts_.frames;
    }

    void BitFlips(size_t frame_index, size_t max_bytes) {
        Frame damaged = stream_.frames[frame_index];
        const size_t bits = 8 * std::min(damaged.size(), max_bytes);
        for (size_t bit = 0; bit < bits; ++bit) {
            const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
            damaged[bit / 8] ^= mask;
            DecodeDamaged(damaged, frame_index, "bit", bit);
            damaged[bit / 8] ^= mask;
        }
        ++counts_.frames;
    }

    // Closes the context; nothing may be left.
    void CloseAndCheck() {
        decoder_.Close();
        EXPECT_EQ(allocator_.live_blocks(), 0u) << stream_.name;
        EXPECT_EQ(allocator_.bad_deletes(), 0u) << stream_.name;
    }

    const SweepCounts& counts() const { return counts_; }

private:
    const Stream& stream_;
    CountingAllocator allocator_;
    ContextDecoder decoder_;
    SweepCounts counts_;
};

// One test per stream, so that the streams are swept side by side.
class DamageSweep : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_TRUE(LoadCorpusStream(GetParam(), &stream_)) << GetParam(); }
    Stream stream_;
};

TEST_P(DamageSweep, EveryTruncationOfEveryFrame) {
    const SweepBounds bounds = GetSweepBounds();
    Sweeper sweep(stream_);
    ASSERT_TRUE(sweep.Open());
    const size_t limit = stream_.sample ? bounds.sample_truncate_frames : bounds.truncate_frames;
    const size_t frames = std::min(stream_.frames.size(), limit);
    for (size_t f = 0; f < frames; ++f) {
        ASSERT_TRUE(sweep.FollowSize(f)) << "frame " << f;
        sweep.Truncations(f);
        sweep.DecodeIntact(f);
    }
    sweep.CloseAndCheck();
    EXPECT_EQ(sweep.counts().failures, 0);
    std::printf("[ sweep    ] %s: %zu truncated decodes of %zu of its %zu frames\n",
                stream_.name.c_str(), sweep.counts().decodes, sweep.counts().frames,
                stream_.frames.size());
}

TEST_P(DamageSweep, EverySingleBitFlipOfTheFirstFrames) {
    const SweepBounds bounds = GetSweepBounds();
    Sweeper sweep(stream_);
    ASSERT_TRUE(sweep.Open());
    const size_t frames = std::min(stream_.frames.size(), bounds.flip_frames);
    for (size_t f = 0; f < frames; ++f) {
        ASSERT_TRUE(sweep.FollowSize(f)) << "frame " << f;
        sweep.BitFlips(f, bounds.flip_bytes);
        sweep.DecodeIntact(f);
    }
    sweep.CloseAndCheck();
    EXPECT_EQ(sweep.counts().failures, 0);
    std::printf("[ sweep    ] %s: %zu single-bit flips of %zu frames\n", stream_.name.c_str(),
                sweep.counts().decodes, sweep.counts().frames);
}

// Test names may hold letters, digits and underscores only.
std::string TestNameOf(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamageSweep, ::testing::ValuesIn(CorpusStreamNames()), TestNameOf);

}  // namespace
}  // namespace qvtest
