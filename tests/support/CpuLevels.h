// The kernel levels this machine can run, for tests that go through every
// one of them: C alone, then each SIMD level the CPU has, each with the
// levels below it.
#pragma once

#include <string>
#include <vector>

#include "framework/CpuFeatures.h"

struct CpuLevel {
    const char* name;
    unsigned flags;
};

// Every level whose features the CPU has, C first.
inline std::vector<CpuLevel> AvailableCpuLevels() {
    static const CpuLevel kAll[] = {
        {"c", 0},
        {"sse2", kCpuSse2},
        {"sse41", kCpuSse2 | kCpuSse41},
        {"avx2", kCpuSse2 | kCpuSse41 | kCpuAvx2},
        {"neon", kCpuNeon},
    };
    std::vector<CpuLevel> levels;
    for (const CpuLevel& level : kAll)
        if ((level.flags & GetDetectedCpuFeatures()) == level.flags)
            levels.push_back(level);
    return levels;
}

// The SIMD levels alone.
inline std::vector<CpuLevel> SimdCpuLevels() {
    std::vector<CpuLevel> levels = AvailableCpuLevels();
    levels.erase(levels.begin());
    return levels;
}

// Sets the feature mask for as long as it lives, then allows everything
// again.
class ScopedCpuMask {
public:
    explicit ScopedCpuMask(unsigned mask) { SetCpuFeatureMask(mask); }
    ~ScopedCpuMask() { SetCpuFeatureMask(~0u); }
    ScopedCpuMask(const ScopedCpuMask&) = delete;
    ScopedCpuMask& operator=(const ScopedCpuMask&) = delete;
};
