// Frames whose last byte is the last byte before an inaccessible page: the
// decoder, its header query and the colour output must never touch a byte
// past the data, whether the frame is whole or cut short. A read past the
// end faults in every build, not only under the sanitizers.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "decoder/H263Decoder.h"
#include "tests/robustness/ContextDecoder.h"
#include "tests/robustness/GuardedBuffer.h"
#include "tests/robustness/StreamCorpus.h"
#include "tests/support/CountingAllocator.h"

namespace qvtest {
namespace {

// The lengths a frame is cut to: the header region byte by byte, the last
// bytes before its end, and eighths in between.
std::set<size_t> CutLengths(size_t size) {
    std::set<size_t> lengths;
    for (size_t n = 0; n < 24 && n < size; ++n)
        lengths.insert(n);
    for (size_t k = 1; k <= 16 && k <= size; ++k)
        lengths.insert(size - k);
    for (size_t j = 1; j < 8; ++j)
        lengths.insert(size * j / 8);
    return lengths;
}

TEST(GuardedBuffer, PlacedBytesEndAtTheGuard) {
    GuardedBuffer guard(100);
    ASSERT_TRUE(guard.ok());
    const uint8_t bytes[3] = {1, 2, 3};
    unsigned char* start = guard.Place(bytes, 3);
    EXPECT_EQ(start[0], 1);
    EXPECT_EQ(start[2], 3);
    EXPECT_DEATH_IF_SUPPORTED(
        {
            volatile unsigned char past = start[3];
            (void)past;
        },
        "");
}

TEST(GuardedBuffer, WholeAndCutFramesStayInsideTheirBytes) {
    size_t whole = 0, cut = 0;
    for (const Stream& stream : LoadCorpus()) {
        CountingAllocator allocator;
        ContextDecoder decoder(allocator.get());
        ASSERT_TRUE(decoder.Open(stream.width, stream.height)) << stream.name;
        for (size_t f = 0; f < stream.frames.size(); ++f) {
            const Frame& frame = stream.frames[f];
            GuardedBuffer guard(frame.size());
            ASSERT_TRUE(guard.ok());
            for (size_t length : CutLengths(frame.size())) {
                unsigned char* data = guard.Place(frame.data(), length);
                unsigned type = 0, width = 0, height = 0;
                const int attributes = decoder.Attributes(data, length, &type, &width, &height);
                EXPECT_TRUE(attributes == kDecodeOk || attributes == kDecodeInvalid)
                    << stream.name << " " << f;
                const int result = decoder.Decode(data, length);
                EXPECT_TRUE(IsDocumentedDecodeResult(result))
                    << stream.name << " frame " << f << " cut at " << length << ": " << result;
                ++cut;
            }
            unsigned char* data = guard.Place(frame.data(), frame.size());
            int result = decoder.DecodeFollowingSize(data, frame.size());
            if (result == kDecodeOutOfData)  // an error left pending by a cut header
                result = decoder.DecodeFollowingSize(data, frame.size());
            EXPECT_EQ(result, kDecodeOk) << stream.name << " frame " << f;
            ++whole;
        }
        decoder.Close();
        EXPECT_EQ(allocator.live_blocks(), 0u) << stream.name;
    }
    std::printf("[ guarded  ] %zu whole and %zu cut frames decoded against a guard page\n", whole,
                cut);
}

}  // namespace
}  // namespace qvtest
