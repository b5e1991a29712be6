// Code lookups on the reader, and whole intra frames of 352 x 288.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "decoder/Huffman.h"
#include "framework/CFAllocatorImpl.h"
#include "tests/support/BlockModel.h"
#include "tests/support/BitWriter.h"

namespace {

// A decoder on the default allocator for the length of one benchmark.
struct BenchDecoder {
    BenchDecoder(int width, int height) {
        CFAllocator_CreateComponentSingleton(&allocator);
        if (allocator == nullptr || H263DecompressOpen(&handle, width, height, allocator) != 0)
            handle = nullptr;
    }
    ~BenchDecoder() {
        H263DecompressClose(handle);
        CFAllocator_FreeComponentSingleton(allocator);
    }
    DecodeInstance_t* get() const { return static_cast<DecodeInstance_t*>(handle); }
    IAllocator* allocator = nullptr;
    void* handle = nullptr;
};

// TCOEF lookups over a stream of codes drawn with the frequencies of real
// blocks: mostly short codes, some long ones and escapes.
void BM_TcoefLookup(benchmark::State& state) {
    BenchDecoder decoder(176, 144);
    DecodeInstance_t* d = decoder.get();
    if (d == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    std::mt19937 rng(3);
    BitWriter w;
    constexpr int kCodes = 4096;
    for (int i = 0; i < kCodes; ++i) {
        const unsigned r = rng() % 16;
        const int symbol = r < 8 ? static_cast<int>(rng() % 4)
                                 : r < 15 ? static_cast<int>(rng() % 102) : kTcoefEscape;
        w.PutCode(runlen_vlc, symbol);
    }
    std::vector<uint8_t> data = w.Take();
    const void* tree = d->support->tcoef_table;
    for (auto _ : state) {
        SetFifoBuffer(d->fifo, data.data(), static_cast<int>(data.size()),
                      static_cast<unsigned>(data.size() * 8), 0);
        int sum = 0;
        for (int i = 0; i < kCodes; ++i) {
            int symbol = 0;
            HuffLookup(d->fifo, tree, &symbol);
            sum += symbol;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_TcoefLookup);

// The picture header of an intra picture of 352 x 288 at `quant`, version
// 0, temporal reference 0, no deblocking and no extra information.
BitWriter IntraHeader352x288(unsigned quant) {
    BitWriter w;
    w.Put(1, 17).Put(0, 5).Put(0, 8).Put(2, 3).Put(0, 2).Put(0, 1).Put(quant, 5).Put(0, 1);
    return w;
}

// An intra picture of 396 macroblocks at quantiser 8: every luma block and
// most chroma blocks coded, a handful of coefficients each.
std::vector<uint8_t> IntraFrame352x288() {
    std::mt19937 rng(4);
    BitWriter w = IntraHeader352x288(8);
    for (int mb = 0; mb < 396; ++mb) {
        const int mcbpc = static_cast<int>(rng() % 4);
        w.PutCode(mcbpc_intra, mcbpc).PutCode(cbpy_vlc, 15);
        for (int b = 0; b < 6; ++b) {
            w.Put(64 + rng() % 128, 8);
            const bool coded = b < 4 || (mcbpc & (b == 4 ? 2 : 1));
            if (!coded)
                continue;
            int pos = 1;
            const int n = 2 + static_cast<int>(rng() % 8);
            for (int k = 0; k < n; ++k) {
                const int run = static_cast<int>(rng() % 4);
                pos += run + 1;
                const bool last = k == n - 1 || pos > 60;
                const int level = (1 + static_cast<int>(rng() % 3)) * (rng() % 2 ? 1 : -1);
                model::PutEvent(w, {last ? 1 : 0, run, level}, 0);
                if (last)
                    break;
            }
        }
    }
    return w.Take();
}

// Decodes one intra picture of 352 x 288 again and again.
void DecodeIntraFrame(benchmark::State& state, std::vector<uint8_t> frame) {
    BenchDecoder decoder(352, 288);
    if (decoder.get() == nullptr) {
        state.SkipWithError("open failed");
        return;
    }
    unsigned char** planes = nullptr;
    int luma_stride = 0, chroma_stride = 0;
    for (auto _ : state) {
        const int result = H263DecompressFrame(decoder.handle, frame.data(),
                                               static_cast<int>(frame.size()), &planes,
                                               &luma_stride, &chroma_stride);
        if (result != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(planes);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(frame.size());
}

void BM_IntraFrame352x288(benchmark::State& state) { DecodeIntraFrame(state, IntraFrame352x288()); }
BENCHMARK(BM_IntraFrame352x288);

// An intra picture at a high rate, as a quantiser of 2 makes of natural
// content: all six blocks of every macroblock coded, 16 to 40 events each,
// mostly levels of 1 to 3 and one event in eight an escape.
std::vector<uint8_t> HighRateIntraFrame352x288() {
    std::mt19937 rng(5);
    BitWriter w = IntraHeader352x288(2);
    for (int mb = 0; mb < 396; ++mb) {
        w.PutCode(mcbpc_intra, 3).PutCode(cbpy_vlc, 15);
        for (int b = 0; b < 6; ++b) {
            w.Put(64 + rng() % 128, 8);
            const int n = 16 + static_cast<int>(rng() % 25);
            int pos = 1;
            for (int k = 0; k < n; ++k) {
                const unsigned r = rng() % 64;
                const int run = r < 40 ? 0 : r < 56 ? 1 : static_cast<int>(rng() % 4);
                pos += run + 1;
                const unsigned m = rng() % 16;
                const int magnitude = m < 8    ? 1
                                      : m < 11 ? 2
                                      : m < 13 ? 3
                                      : m < 14 ? 4 + static_cast<int>(rng() % 9)
                                               : 13 + static_cast<int>(rng() % 100);
                const bool last = k == n - 1 || pos > 60;
                model::PutEvent(w, {last ? 1 : 0, run, rng() % 2 ? magnitude : -magnitude}, 0);
                if (last)
                    break;
            }
        }
    }
    return w.Take();
}

void BM_HighRateIntraFrame352x288(benchmark::State& state) {
    DecodeIntraFrame(state, HighRateIntraFrame352x288());
}
BENCHMARK(BM_HighRateIntraFrame352x288);

}  // namespace
