// The encoder's motion-estimation kernels, SADs per second: each iteration
// is one call at the next position of a CIF-sized plane pair, so the reads
// are not all cached in one place. Once per kernel level the machine has.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/CpuLevelArgs.h"
#include "encoder/MeDsp.h"

namespace {

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kStride = kWidth + 32;

struct Planes {
    Planes() : src(kStride * (kHeight + 32)), ref(src.size()) {
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> sample(0, 255);
        for (uint8_t& s : src)
            s = static_cast<uint8_t>(sample(rng));
        for (size_t i = 0; i < ref.size(); ++i)
            ref[i] = static_cast<uint8_t>((src[i] + sample(rng) % 9) & 255);
    }
    // Position `n`: macroblock after macroblock, the reference one sample
    // further right and down every time.
    size_t Offset(int n) const {
        const int cols = kWidth / 16;
        const int x = 16 * (n % cols) + n % 3;
        const int y = 16 * ((n / cols) % (kHeight / 16)) + n % 5;
        return static_cast<size_t>(y * kStride + x);
    }
    std::vector<uint8_t> src;
    std::vector<uint8_t> ref;
};

template <typename Call>
void RunSads(benchmark::State& state, Call call) {
    const Planes p;
    qvenc::MeDsp dsp;
    qvenc::MeDspInit(&dsp, UseCpuLevel(state, 0));
    int n = 0;
    for (auto _ : state) {
        const size_t at = p.Offset(n);
        benchmark::DoNotOptimize(call(dsp, p.src.data() + at, p.ref.data() + at));
        n = (n + 1) % 4096;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_MeQuad16(benchmark::State& state) {
    RunSads(state, [](const qvenc::MeDsp& dsp, const uint8_t* s, const uint8_t* r) {
        int sad[4];
        dsp.quad16(s, r, kStride, sad);
        return sad[0] + sad[3];
    });
}

void BM_MeSad16Diagonal(benchmark::State& state) {
    RunSads(state, [](const qvenc::MeDsp& dsp, const uint8_t* s, const uint8_t* r) {
        return dsp.sad16[1][1](s, r, kStride);
    });
}

void BM_MeSad8Horizontal(benchmark::State& state) {
    RunSads(state, [](const qvenc::MeDsp& dsp, const uint8_t* s, const uint8_t* r) {
        return dsp.sad8[0][1](s, r, kStride);
    });
}

BENCHMARK(BM_MeQuad16)->Apply(CpuLevelArgs);
BENCHMARK(BM_MeSad16Diagonal)->Apply(CpuLevelArgs);
BENCHMARK(BM_MeSad8Horizontal)->Apply(CpuLevelArgs);

}  // namespace
