// Benchmarks run once per kernel level the machine has: the argument is an
// index into kCpuLevels, and the level's name becomes the label.
#pragma once

#include <benchmark/benchmark.h>

#include "framework/CpuFeatures.h"

inline void CpuLevelArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("level");
    for (int i = 0; i < kCpuLevelCount; ++i)
        if ((kCpuLevels[i].flags & GetDetectedCpuFeatures()) == kCpuLevels[i].flags)
            b->Arg(i);
}

// The level of argument `arg`: sets the mask for what opens from now on and
// names the run.
inline unsigned UseCpuLevel(benchmark::State& state, int arg) {
    const CpuLevel_t& level = kCpuLevels[state.range(arg)];
    SetCpuFeatureMask(level.flags);
    state.SetLabel(level.name);
    return level.flags;
}
