// Motion-compensation kernels, blocks per second, over a CIF-sized luma
// plane: each iteration predicts one 8x8 block (16x16 for BM_McPut16, whose
// blocks at the right and bottom reach into the border), walking the plane
// so the reads are not all cached in one place.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/CpuLevelArgs.h"
#include "decoder/DecMotion.h"
#include "decoder/McDsp.h"

namespace {

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kBorder = 16;
constexpr int kStride = kWidth + 2 * kBorder;

struct Planes {
    Planes()
        : ref(kStride * (kHeight + 2 * kBorder) + 32), dst(ref.size()),
          residual(16 * 8) {
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> sample(0, 255);
        std::uniform_int_distribution<int> value(-40, 40);
        for (unsigned char& s : ref)
            s = static_cast<unsigned char>(sample(rng));
        for (short& r : residual)
            r = static_cast<short>(value(rng));
    }
    // Block `n` of the plane, in raster order.
    size_t Offset(int n) const {
        int blocks_per_row = kWidth / 8;
        int bx = n % blocks_per_row, by = (n / blocks_per_row) % (kHeight / 8);
        return static_cast<size_t>((kBorder + by * 8) * kStride + kBorder + bx * 8);
    }
    std::vector<unsigned char> ref;
    std::vector<unsigned char> dst;
    std::vector<short> residual;
};

constexpr int kBlocks = (kWidth / 8) * (kHeight / 8);

// Runs `predict(p, offset)` on block after block of the plane.
template <typename Predict>
void RunBlocks(benchmark::State& state, Predict predict) {
    Planes p;
    int n = 0;
    for (auto _ : state) {
        predict(p, p.Offset(n));
        benchmark::ClobberMemory();
        n = (n + 1) % kBlocks;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel("items = blocks");
}

template <typename Kernel>
void RunZb(benchmark::State& state, Kernel kernel, int phase) {
    RunBlocks(state, [kernel, phase](Planes& p, size_t at) {
        kernel(p.ref.data() + at + phase, p.dst.data() + at, kStride);
    });
}

template <typename Kernel>
void RunWithResidual(benchmark::State& state, Kernel kernel, int phase) {
    RunBlocks(state, [kernel, phase](Planes& p, size_t at) {
        kernel(p.ref.data() + at + phase, p.residual.data(), p.dst.data() + at, kStride, 16);
    });
}

// The source is `phase` samples right of the block's position: aligned
// kernels run on word-aligned sources, unaligned ones one sample off.
#define QV_MC_ZB(name, phase)                                                   \
    void BM_##name(benchmark::State& state) { RunZb(state, name, phase); } \
    BENCHMARK(BM_##name)
#define QV_MC(name, phase)                                                                \
    void BM_##name(benchmark::State& state) { RunWithResidual(state, name, phase); } \
    BENCHMARK(BM_##name)

QV_MC_ZB(AddIn8x8PlainCopyAlignedZb, 0);
QV_MC_ZB(AddIn8x8PlainCopyUnAlignedZb, 1);
QV_MC_ZB(AddIn8x8HorizInterpolateAlignedZb, 0);
QV_MC_ZB(AddIn8x8HorizInterpolateUnalignedZb, 1);
QV_MC_ZB(AddIn8x8VertInterpolateAlignedZb, 0);
QV_MC_ZB(AddIn8x8VertInterpolateUnAlignedZb, 1);
QV_MC_ZB(AddIn8x8DiagonalInterpolateZb, 1);
QV_MC(AddIn8x8PlainCopyAligned, 0);
QV_MC(AddIn8x8PlainCopyUnAligned, 1);
QV_MC(AddIn8x8HorizInterpolate, 1);
QV_MC(AddIn8x8VertInterpolateAligned, 0);
QV_MC(AddIn8x8VertInterpolateUnaligned, 1);
QV_MC(AddIn8x8DiagonalInterpolate, 1);

// The table entries of each level: phase index hy * 2 + hx, one sample off
// word alignment.
void BM_McPut(benchmark::State& state) {
    McDsp_t dsp;
    McDspInit(&dsp, UseCpuLevel(state, 1));
    const int phase = static_cast<int>(state.range(0));
    RunZb(state, dsp.put[phase >> 1][phase & 1], 1);
    SetCpuFeatureMask(~0u);
}
void BM_McAdd(benchmark::State& state) {
    McDsp_t dsp;
    McDspInit(&dsp, UseCpuLevel(state, 1));
    const int phase = static_cast<int>(state.range(0));
    RunWithResidual(state, dsp.add[phase >> 1][phase & 1], 1);
    SetCpuFeatureMask(~0u);
}

void BM_McPut16(benchmark::State& state) {
    McDsp_t dsp;
    McDspInit(&dsp, UseCpuLevel(state, 1));
    const int phase = static_cast<int>(state.range(0));
    RunZb(state, dsp.put16[phase >> 1][phase & 1], 1);
    SetCpuFeatureMask(~0u);
}

void PhaseAndLevel(benchmark::internal::Benchmark* b) {
    for (int phase = 0; phase < 4; ++phase)
        for (int i = 0; i < kCpuLevelCount; ++i)
            if ((kCpuLevels[i].flags & GetDetectedCpuFeatures()) == kCpuLevels[i].flags)
                b->Args({phase, i});
    b->ArgNames({"phase", "level"});
}

BENCHMARK(BM_McPut)->Apply(PhaseAndLevel);
BENCHMARK(BM_McAdd)->Apply(PhaseAndLevel);
BENCHMARK(BM_McPut16)->Apply(PhaseAndLevel);

}  // namespace
