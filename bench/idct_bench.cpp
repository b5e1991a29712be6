// Inverse DCT entry points, blocks per second. The coefficient block is the
// transform's work area, so every iteration copies a fresh block in first
// (the copy is part of the figure, as the decoder fills a block each time).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bench/CpuLevelArgs.h"
#include "decoder/Dct.h"
#include "decoder/IdctDsp.h"

namespace {

using Block = std::array<int, 64>;

enum class Kind { kFull, kTen, kDcOnly, kIntra, kIntraQuarter };

// Index i is in raster order: 10 is row 1, column 2 and passes, while 11 is row 1, column 3 and
// does not.
bool InTenPositions(int i) {
    int row = i / 8, column = i % 8;
    return (column <= 1 && row <= 3) || (column == 2 && row <= 1) || (column == 3 && row == 0);
}

// 64 blocks with a quarter of the allowed positions coded, values -100..100
// (DC around mid-grey for intra blocks).
std::vector<Block> MakeBlocks(Kind kind) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(-100, 100);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<Block> blocks(64);
    for (Block& b : blocks) {
        b.fill(0);
        for (int i = 0; i < 64; ++i) {
            const bool quarter = i / 8 < 4 && i % 8 < 4;
            bool allowed = kind == Kind::kTen            ? InTenPositions(i)
                           : kind == Kind::kIntraQuarter ? quarter
                                                         : kind != Kind::kDcOnly || i == 0;
            if (allowed && (i == 0 || percent(rng) < 25))
                b[i] = value(rng);
        }
        if (kind == Kind::kIntra || kind == Kind::kIntraQuarter)
            b[0] += 1024;
    }
    return blocks;
}

template <typename Out, typename Dct>
void RunBlocks(benchmark::State& state, Kind kind, Dct dct) {
    std::vector<Block> blocks = MakeBlocks(kind);
    alignas(16) Out out[8 * 8];
    Block work;
    size_t next = 0;
    for (auto _ : state) {
        std::memcpy(work.data(), blocks[next].data(), sizeof(Block));
        dct(work.data(), out, 8);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        // Steps through the 64 blocks and wraps from 63 to 0, so the figure is an average over
        // different coefficient patterns.
        next = (next + 1) % blocks.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("items = blocks");
}

void BM_InvDctFixedPoint(benchmark::State& state) {
    RunBlocks<short>(state, Kind::kFull, InvDctFixedPoint);
}
void BM_InvDct10FixedPoint(benchmark::State& state) {
    RunBlocks<short>(state, Kind::kTen, InvDct10FixedPoint);
}
void BM_InvDct1FixedPoint(benchmark::State& state) {
    RunBlocks<short>(state, Kind::kDcOnly, InvDct1FixedPoint);
}
void BM_InvDctFixedPointIntra(benchmark::State& state) {
    RunBlocks<unsigned char>(state, Kind::kIntra, InvDctFixedPointIntra);
}

BENCHMARK(BM_InvDctFixedPoint);
BENCHMARK(BM_InvDct10FixedPoint);
BENCHMARK(BM_InvDct1FixedPoint);
BENCHMARK(BM_InvDctFixedPointIntra);

// The table entries of each level; `pick` takes one from the table.
template <typename Out, typename Pick>
void RunEntry(benchmark::State& state, Kind kind, Pick pick) {
    IdctDsp_t dsp;
    IdctDspInit(&dsp, UseCpuLevel(state, 0));
    const auto fn = pick(dsp);
    RunBlocks<Out>(state, kind, [fn](int* block, Out* out, int stride) { fn(block, out, stride); });
    state.SetLabel(kCpuLevels[state.range(0)].name);
    SetCpuFeatureMask(~0u);
}

void BM_IdctFull(benchmark::State& state) {
    RunEntry<int16_t>(state, Kind::kFull, [](const IdctDsp_t& d) { return d.full[kIdctAny]; });
}
void BM_IdctTen(benchmark::State& state) {
    RunEntry<int16_t>(state, Kind::kTen, [](const IdctDsp_t& d) { return d.ten; });
}
void BM_IdctDc(benchmark::State& state) {
    RunEntry<int16_t>(state, Kind::kDcOnly, [](const IdctDsp_t& d) { return d.dc; });
}
void BM_IdctIntra(benchmark::State& state) {
    RunEntry<uint8_t>(state, Kind::kIntra, [](const IdctDsp_t& d) { return d.intra[kIdctAny]; });
}
// Intra blocks within rows 0-3 of columns 0-3, most of those the decoder
// meets, through their shape's entry.
void BM_IdctIntraQuarter(benchmark::State& state) {
    RunEntry<uint8_t>(state, Kind::kIntraQuarter,
                      [](const IdctDsp_t& d) { return d.intra[kIdctLowQuarter]; });
}

BENCHMARK(BM_IdctFull)->Apply(CpuLevelArgs);
BENCHMARK(BM_IdctTen)->Apply(CpuLevelArgs);
BENCHMARK(BM_IdctDc)->Apply(CpuLevelArgs);
BENCHMARK(BM_IdctIntra)->Apply(CpuLevelArgs);
BENCHMARK(BM_IdctIntraQuarter)->Apply(CpuLevelArgs);

}  // namespace
