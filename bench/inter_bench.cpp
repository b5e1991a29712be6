// A whole inter picture at 352 x 288: border fill, vectors, residual blocks
// and motion compensation of 396 macroblocks of mixed kinds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/H263Decoder.h"
#include "framework/CFAllocatorImpl.h"
#include "tests/support/BitWriter.h"
#include "tests/support/Xorshift32.h"

namespace {

// That is 22 columns by 18 rows. Both frame writers emit exactly this many macroblocks, so it has
// to agree with the size code that PutHeader writes.
constexpr int kMacroblocks = (352 / 16) * (288 / 16);

using Rng = Xorshift32;

// `type` is 0 for the intra picture and 1 for the inter picture. The fields add up to 42 bits, so
// the first macroblock does not start on a byte boundary.
void PutHeader(BitWriter& w, int type) {
    // Size code 2 is 352 x 288; quantiser 6.
    w.Put(1, 17).Put(0, 5).Put(0, 8).Put(2, 3).Put(static_cast<uint32_t>(type), 2).Put(0, 1);
    w.Put(6, 5).Put(0, 1);
}

// A few short events (LAST 0, RUN 0..2), then one with LAST 1, each with its
// sign bit.
void PutEvents(BitWriter& w, Rng& rng) {
    static const int kMiddle[] = {0, 1, 12, 18};  // RUN 0 LEVEL 1, 2; RUN 1; RUN 2
    static const int kLast[] = {58, 61, 63};      // LAST 1 with RUN 0, 1, 2
    // At most three middle events of RUN 2 and a last one of RUN 2 cover 4 * 3 = 12 coefficients,
    // so even after an intra DC the block stays well inside 64.
    for (int n = rng.Range(0, 3); n > 0; --n)
        w.PutCode(runlen_vlc, kMiddle[rng.Range(0, 3)]).PutBit(static_cast<unsigned>(rng.Range(0, 1)));
    w.PutCode(runlen_vlc, kLast[rng.Range(0, 2)]).PutBit(static_cast<unsigned>(rng.Range(0, 1)));
}

std::vector<uint8_t> IntraFrame(Rng& rng) {
    BitWriter w;
    PutHeader(w, 0);
    for (int i = 0; i < kMacroblocks; ++i) {
        // Symbol 3 sets both chroma bits and 15 all four luma bits, which is why the loop below
        // writes events for all six blocks.
        w.PutCode(mcbpc_intra, 3).PutCode(cbpy_vlc, 15);
        for (int b = 0; b < 6; ++b) {
            w.Put(static_cast<uint32_t>(rng.Range(16, 240)), 8);
            PutEvents(w, rng);
        }
    }
    return w.Take();
}

// Mostly INTER and INTER4V macroblocks with small vector differences, about
// half of the blocks coded, some skipped and a few intra macroblocks.
std::vector<uint8_t> InterFrame(Rng& rng) {
    BitWriter w;
    PutHeader(w, 1);
    for (int i = 0; i < kMacroblocks; ++i) {
        // Of 100 values, 10 skip the macroblock, 5 make it intra, 60 give INTER and 25 give
        // INTER4V.
        const int pick = rng.Range(0, 99);
        if (pick < 10) {
            w.Put(1, 1);
            continue;
        }
        w.Put(0, 1);
        const int cbpc = rng.Range(0, 3);
        const int cbpy = rng.Range(0, 15);
        if (pick < 15) {
            w.PutCode(mcbpc_inter, 3 << 2 | cbpc).PutCode(cbpy_vlc, cbpy);
            for (int b = 0; b < 6; ++b) {
                w.Put(static_cast<uint32_t>(rng.Range(16, 240)), 8);
                // The DC above is sent for every block, but events only where the pattern bit is
                // set: 8, 4, 2, 1 of cbpy for luma, then 2 and 1 of cbpc.
                if (b < 4 ? (cbpy & (8 >> b)) : (cbpc & (b == 4 ? 2 : 1)))
                    PutEvents(w, rng);
            }
            continue;
        }
        const int type = pick < 75 ? 0 : 2;
        w.PutCode(mcbpc_inter, type << 2 | cbpc).PutCode(cbpy_vlc, cbpy);
        for (int k = 0; k < (type == 2 ? 4 : 1); ++k)
            w.PutCode(mvd_vlc, rng.Range(-4, 4)).PutCode(mvd_vlc, rng.Range(-4, 4));
        // With cbpy 5 and cbpc 1 this is 10 << 2 | 1 = 41, binary 101001, so blocks 0, 2 and 5
        // carry events.
        const int coded = (~cbpy & 15) << 2 | cbpc;  // luma sent inverted
        for (int b = 0; b < 6; ++b)
            if (coded & (32 >> b))
                PutEvents(w, rng);
    }
    return w.Take();
}

void BM_InterFrame352x288(benchmark::State& state) {
    IAllocator* allocator = nullptr;
    if (CFAllocator_CreateComponentSingleton(&allocator) != 0) {
        state.SkipWithError("no allocator");
        return;
    }
    void* decoder = nullptr;
    if (H263DecompressOpen(&decoder, 352, 288, allocator) != 0) {
        state.SkipWithError("open failed");
        CFAllocator_FreeComponentSingleton(allocator);
        return;
    }
    Rng rng(12345);
    // Both streams draw from one seeded generator, so swapping these two calls would change the
    // measured data.
    std::vector<uint8_t> intra = IntraFrame(rng);
    std::vector<uint8_t> inter = InterFrame(rng);
    unsigned char** planes = nullptr;
    int luma_stride = 0;
    int chroma_stride = 0;
    int result = H263DecompressFrame(decoder, intra.data(), static_cast<int>(intra.size()),
                                     &planes, &luma_stride, &chroma_stride);
    for (auto _ : state) {
        // The same inter picture is applied to the previous output each time. Results are ORed
        // together so that one failure shows after the loop.
        result |= H263DecompressFrame(decoder, inter.data(), static_cast<int>(inter.size()),
                                      &planes, &luma_stride, &chroma_stride);
        benchmark::DoNotOptimize(planes);
    }
    if (result != 0)
        state.SkipWithError("a frame failed to decode");
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(inter.size()));
    // The decoder was opened on this allocator, so it is closed first.
    H263DecompressClose(decoder);
    CFAllocator_FreeComponentSingleton(allocator);
}
BENCHMARK(BM_InterFrame352x288);

}  // namespace
