// Components on several threads at once: each thread has its own allocator,
// component and two instances, and decodes two streams of the corpus in
// turn, several times over, while the other threads do the same. Every
// thread must see what a single instance decoding the stream alone sees,
// and return every block. Under ThreadSanitizer (ctest label `threads`) any
// data shared between them shows as a report.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/robustness/HostDecoding.h"
#include "tests/robustness/PluginHost.h"
#include "tests/robustness/StreamCorpus.h"
#include "tests/support/CountingAllocator.h"

namespace qvtest {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 2;

struct ThreadReport {
    bool created = false;
    size_t frames = 0;
    size_t mismatches = 0;
    size_t live_blocks = 0;
};

class Worker {
public:
    Worker(const std::vector<Stream>& streams, const std::vector<std::vector<FrameOutcome>>& alone,
           size_t first, std::atomic<int>* waiting)
        : streams_(streams), alone_(alone), first_(first), waiting_(waiting) {}

    void operator()(ThreadReport* report) {
        CountingAllocator allocator;
        {
            PluginHost host(allocator.get());
            const bool component = host.CreateComponent() == 0;
            IVideoDecompressorInstance* a = component ? host.CreateInstance() : nullptr;
            IVideoDecompressorInstance* b = component ? host.CreateInstance() : nullptr;
            report->created = a != nullptr && b != nullptr;
            StartTogether();
            if (report->created)
                for (int round = 0; round < kRounds; ++round)
                    DecodeInTurn(a, b, report);
        }
        report->live_blocks = allocator.live_blocks();
    }

private:
    // Every thread has made its component before any decodes.
    void StartTogether() {
        waiting_->fetch_sub(1);
        while (waiting_->load() > 0)
            std::this_thread::yield();
    }

    void DecodeInTurn(IVideoDecompressorInstance* a, IVideoDecompressorInstance* b,
                      ThreadReport* report) {
        const size_t sa = first_ % streams_.size();
        const size_t sb = (first_ + 1) % streams_.size();
        const size_t frames = std::max(streams_[sa].frames.size(), streams_[sb].frames.size());
        for (size_t i = 0; i < frames; ++i) {
            Check(a, sa, i, report);
            Check(b, sb, i, report);
        }
    }

    void Check(IVideoDecompressorInstance* instance, size_t stream, size_t frame,
               ThreadReport* report) {
        if (frame >= streams_[stream].frames.size())
            return;
        ++report->frames;
        if (DecodeAndRead(instance, streams_[stream].frames[frame]) != alone_[stream][frame])
            ++report->mismatches;
    }

    const std::vector<Stream>& streams_;
    const std::vector<std::vector<FrameOutcome>>& alone_;
    size_t first_;
    std::atomic<int>* waiting_;
};

TEST(Threads, ComponentsOnSeveralThreadsDecodeAtOnce) {
    std::vector<Stream> streams;
    for (Stream& s : LoadCorpus())
        if (s.frames.size() <= 16)  // the long sample would only make this slower
            streams.push_back(std::move(s));
    ASSERT_GE(streams.size(), 2u);
    std::vector<std::vector<FrameOutcome>> alone;
    for (const Stream& s : streams)
        alone.push_back(DecodeAlone(s));

    std::atomic<int> waiting{kThreads};
    std::vector<ThreadReport> reports(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(Worker(streams, alone, static_cast<size_t>(t) * 2, &waiting),
                             &reports[t]);
    for (std::thread& t : threads)
        t.join();

    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_TRUE(reports[t].created);
        EXPECT_GT(reports[t].frames, 0u);
        EXPECT_EQ(reports[t].mismatches, 0u);
        EXPECT_EQ(reports[t].live_blocks, 0u);
    }
}

}  // namespace
}  // namespace qvtest
