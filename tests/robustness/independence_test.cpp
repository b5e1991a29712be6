// Instances share nothing: two instances of one component decoding two
// different streams frame by frame in turn give the host exactly what each
// gives decoding its stream alone (results, sizes and pictures), size
// changes included.
#include <gtest/gtest.h>

#include <vector>

#include "tests/robustness/HostDecoding.h"
#include "tests/robustness/PluginHost.h"
#include "tests/robustness/StreamCorpus.h"
#include "tests/support/CountingAllocator.h"

namespace qvtest {
namespace {

struct Interleaved {
    std::vector<FrameOutcome> first;
    std::vector<FrameOutcome> second;
};

Interleaved DecodeInTurn(const Stream& a, const Stream& b, CountingAllocator* allocator) {
    Interleaved out;
    PluginHost host(allocator->get());
    if (host.CreateComponent() != 0)
        return out;
    IVideoDecompressorInstance* first = host.CreateInstance();
    IVideoDecompressorInstance* second = host.CreateInstance();
    if (first == nullptr || second == nullptr)
        return out;
    for (size_t i = 0; i < a.frames.size() || i < b.frames.size(); ++i) {
        if (i < a.frames.size())
            out.first.push_back(DecodeAndRead(first, a.frames[i]));
        if (i < b.frames.size())
            out.second.push_back(DecodeAndRead(second, b.frames[i]));
    }
    return out;
}

size_t FirstMismatch(const std::vector<FrameOutcome>& got, const std::vector<FrameOutcome>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return i;
}

// Each stream is paired with the next one of the corpus (the last with the
// first), so that every stream runs beside another of other sizes.
TEST(Independence, TwoInstancesInTurnGiveWhatEachGivesAlone) {
    const std::vector<Stream> streams = LoadCorpus();
    ASSERT_GE(streams.size(), 2u);
    std::vector<std::vector<FrameOutcome>> alone;
    for (const Stream& s : streams) {
        alone.push_back(DecodeAlone(s));
        ASSERT_EQ(alone.back().size(), s.frames.size()) << s.name;
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        const size_t j = (i + 1) % streams.size();
        SCOPED_TRACE(streams[i].name + " beside " + streams[j].name);
        CountingAllocator allocator;
        const Interleaved both = DecodeInTurn(streams[i], streams[j], &allocator);
        EXPECT_EQ(FirstMismatch(both.first, alone[i]), alone[i].size());
        EXPECT_EQ(FirstMismatch(both.second, alone[j]), alone[j].size());
        EXPECT_EQ(allocator.live_blocks(), 0u);
    }
}

}  // namespace
}  // namespace qvtest
