// The kernel levels this machine can run, for tests that go through every
// one of them: C alone, then each SIMD level the CPU has, each with the
// levels below it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "framework/CpuFeatures.h"

// A level's name in test output.
inline void PrintTo(const CpuLevel_t& level, std::ostream* os) { *os << level.name; }

// Every level whose features the CPU has, C first.
inline std::vector<CpuLevel_t> AvailableCpuLevels() {
    std::vector<CpuLevel_t> levels;
    for (int i = 0; i < kCpuLevelCount; ++i)
        if ((kCpuLevels[i].flags & GetDetectedCpuFeatures()) == kCpuLevels[i].flags)
            levels.push_back(kCpuLevels[i]);
    return levels;
}

// How qvdec lists the levels it takes here: their names, C first, then auto.
inline std::string CpuLevelNamesHere() {
    std::string names;
    for (const CpuLevel_t& level : AvailableCpuLevels())
        names += std::string(level.name) + ", ";
    return names + "auto";
}

// The SIMD levels alone.
inline std::vector<CpuLevel_t> SimdCpuLevels() {
    std::vector<CpuLevel_t> levels;
    for (const CpuLevel_t& level : AvailableCpuLevels())
        if (level.flags != 0)
            levels.push_back(level);
    return levels;
}

// Sets the feature mask for as long as it lives, then puts back the one
// before.
class ScopedCpuMask {
public:
    explicit ScopedCpuMask(unsigned mask) : before_(GetCpuFeatureMask()) {
        SetCpuFeatureMask(mask);
    }
    ~ScopedCpuMask() { SetCpuFeatureMask(before_); }
    ScopedCpuMask(const ScopedCpuMask&) = delete;
    ScopedCpuMask& operator=(const ScopedCpuMask&) = delete;

private:
    unsigned before_;
};
