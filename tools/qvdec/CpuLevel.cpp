#include "tools/qvdec/CpuLevel.h"

#include "framework/CpuFeatures.h"

namespace qvdec {
namespace {

// The features this build has kernels for.
#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned kBuiltFeatures = kCpuSse2 | kCpuSse41 | kCpuAvx2;
#elif defined(__arm__)
constexpr unsigned kBuiltFeatures = kCpuNeon;
#elif defined(__wasm__)
constexpr unsigned kBuiltFeatures = kCpuSimd128;
#else
constexpr unsigned kBuiltFeatures = 0;
#endif

bool Available(const CpuLevel& level) {
    return (level.flags & ~GetDetectedCpuFeatures()) == 0;
}

}  // namespace

bool CpuMaskFromName(const std::string& name, unsigned* mask, std::string* error) {
    if (name == "auto") {
        *mask = ~0u;
        return true;
    }
    for (int i = 0; i < kCpuLevelCount; ++i) {
        const CpuLevel& level = kCpuLevels[i];
        if (name != level.name)
            continue;
        if (Available(level)) {
            *mask = level.flags;
            return true;
        }
        *error = "--cpu " + name + ": " +
                 ((level.flags & ~kBuiltFeatures) != 0 ? "this build has no " + name + " kernels"
                                                       : "this CPU lacks " + name) +
                 "; the levels here are " + CpuLevelNames();
        return false;
    }
    *error = "--cpu: unknown level '" + name + "' (the levels here are " + CpuLevelNames() + ")";
    return false;
}

std::string CpuLevelNames() {
    std::string names;
    for (int i = 0; i < kCpuLevelCount; ++i)
        if (Available(kCpuLevels[i]))
            names += std::string(kCpuLevels[i].name) + ", ";
    return names + "auto";
}

}  // namespace qvdec
