// Allocation failures along the host's path: a component and an instance
// are created and a stream that changes picture size is decoded, with the
// k-th allocation failing, for k = 1, 2, ... until a run meets no failure.
//
// Only opens allocate (the component, the instance with its adapter, and
// every decompress context, the first one and those of each size change),
// so a failure shows as exactly one of: the factory answering -2; no
// instance; an instance without its first context, whose queries before the
// first decode answer 0 while that decode opens one and the stream goes on
// as in the reference; or one frame of a new size that fails while the
// stream goes on (see RecoveryProblem). Every run returns every block, and a
// run whose failure shows nowhere is a fault too.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/robustness/HandBuiltFrames.h"
#include "tests/robustness/HostDecoding.h"
#include "tests/robustness/PluginHost.h"
#include "tests/support/CountingAllocator.h"

namespace qvtest {
namespace {

// Far more than one run of the host path makes; reaching it means the sweep
// never got past the failures.
constexpr unsigned long kMaxAllocations = 10000;

struct HostRun {
    int component = 0;
    bool instance = false;
    std::vector<FrameOutcome> frames;
    std::vector<int> key_frame;  // EmbeddedIsKeyFrame after each decode
    int key_frame_first = 0;     // EmbeddedIsKeyFrame on the first frame, before it
    int released_calls = 0;
    bool failure_met = false;
    size_t live_blocks = 0;
    size_t bad_deletes = 0;
};

HostRun RunHostPath(const Stream& stream, unsigned long fail_at) {
    CountingAllocator allocator;
    allocator.FailAt(fail_at);
    HostRun run;
    {
        PluginHost host(allocator.get());
        run.component = host.CreateComponent();
        IVideoDecompressorInstance* instance = run.component == 0 ? host.CreateInstance() : nullptr;
        run.instance = instance != nullptr;
        if (instance != nullptr) {
            run.key_frame_first = IsKeyFrame(instance, stream.frames.front());
            for (const Frame& frame : stream.frames) {
                run.frames.push_back(DecodeAndRead(instance, frame));
                run.key_frame.push_back(IsKeyFrame(instance, frame));
            }
            host.DestroyInstance(instance);
        }
        host.ReleaseComponent();
        run.released_calls = host.released_calls();
    }
    run.failure_met = fail_at != 0 && allocator.requests() >= fail_at;
    run.live_blocks = allocator.live_blocks();
    run.bad_deletes = allocator.bad_deletes();
    return run;
}

// Index of the first frame at which `run` leaves the reference run;
// frames.size() when it never does.
size_t FirstDifference(const HostRun& run, const HostRun& reference) {
    size_t i = 0;
    while (i < run.frames.size() && run.frames[i] == reference.frames[i] &&
           run.key_frame[i] == reference.key_frame[i])
        ++i;
    return i;
}

// A failed open for a new size: that frame fails and the adapter holds no
// context, so its key-frame query answers 0; the next frame opens a context
// at its own size. Inter pictures until the next intra picture then predict
// from a fresh picture buffer; from that intra picture on, the run is the
// reference run again.
std::string RecoveryProblem(const HostRun& run, const HostRun& reference, size_t failed) {
    if (run.frames[failed].result != 0)
        return "frame " + std::to_string(failed) + " differs but was decoded";
    bool in_step = false;
    for (size_t i = failed; i < run.frames.size(); ++i) {
        const std::string at = "frame " + std::to_string(i) + " after the failure: ";
        if (i == failed) {
            if (run.key_frame[i] != 0)
                return at + "a key-frame answer without a context";
            continue;
        }
        if (run.key_frame[i] != reference.key_frame[i])
            return at + "key frame answer " + std::to_string(run.key_frame[i]);
        if (run.frames[i].result != 1)
            return at + "not decoded";
        in_step = in_step || reference.key_frame[i] == 1;
        if (in_step && run.frames[i] != reference.frames[i])
            return at + "differs after an intra picture";
    }
    return "";
}

// What a run with a failure may look like; empty when it does.
std::string WrongOutcome(const HostRun& run, const HostRun& reference) {
    if (run.component == -2)
        return run.instance ? "an instance without component" : "";
    if (run.component != 0)
        return "factory result " + std::to_string(run.component);
    if (run.released_calls != 1)
        return "owner told " + std::to_string(run.released_calls) + " times of the release";
    if (!run.instance)
        return "";
    const size_t from = FirstDifference(run, reference);
    if (from == run.frames.size()) {
        // The first context could not be opened: only the query before the
        // first decode shows it.
        if (run.key_frame_first == 0 && reference.key_frame_first == 1)
            return "";
        return "the failure changed nothing the host sees";
    }
    if (run.key_frame_first != reference.key_frame_first)
        return "key frame answer before the first decode " + std::to_string(run.key_frame_first);
    return RecoveryProblem(run, reference, from);
}

std::vector<Stream> SizeChangingStreams() {
    std::vector<Stream> streams;
    streams.push_back(SizeChangingStream());
    for (Stream& s : LoadIvfStreams())
        if (s.name == "sizes")
            streams.push_back(std::move(s));
    return streams;
}

TEST(AllocationFailure, EveryAllocationOfTheHostPathFailsInTurn) {
    size_t failed_runs = 0;
    for (const Stream& stream : SizeChangingStreams()) {
        SCOPED_TRACE(stream.name);
        const HostRun reference = RunHostPath(stream, 0);
        ASSERT_EQ(reference.component, 0);
        ASSERT_TRUE(reference.instance);
        for (const FrameOutcome& frame : reference.frames)
            ASSERT_EQ(frame.result, 1);
        ASSERT_EQ(reference.live_blocks, 0u);

        unsigned long k = 1;
        for (; k < kMaxAllocations; ++k) {
            const HostRun run = RunHostPath(stream, k);
            EXPECT_EQ(run.live_blocks, 0u) << "allocation " << k << " failed";
            EXPECT_EQ(run.bad_deletes, 0u) << "allocation " << k << " failed";
            if (!run.failure_met) {
                EXPECT_EQ(FirstDifference(run, reference), reference.frames.size());
                EXPECT_EQ(run.released_calls, 1);
                break;
            }
            ++failed_runs;
            EXPECT_EQ(WrongOutcome(run, reference), "") << "allocation " << k << " failed";
        }
        EXPECT_LT(k, kMaxAllocations);
        std::printf("[ alloc    ] %s: allocations 1..%lu failed in turn\n", stream.name.c_str(),
                    k - 1);
    }
    std::printf("[ alloc    ] %zu runs with a failed allocation\n", failed_runs);
}

}  // namespace
}  // namespace qvtest
