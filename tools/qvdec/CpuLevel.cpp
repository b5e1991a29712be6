/*
 * Turns a CPU level's name into a mask of feature flags and lists the names usable on this
 * machine. Both go by the same availability test, so an error message never offers a level that
 * would be refused.
 */
#include "tools/qvdec/CpuLevel.h"

#include "framework/CpuFeatures.h"

namespace qvdec {
namespace {

// A level needs all its flags detected; one missing bit rules it out.
bool Available(const CpuLevel_t& level) { return (level.flags & ~GetDetectedCpuFeatures()) == 0; }

}  // namespace

bool CpuMaskFromName(const std::string& name, unsigned* mask, std::string* error) {
    if (name == "auto") {
        *mask = ~0u;
        return true;
    }
    for (int i = 0; i < kCpuLevelCount; ++i) {
        const CpuLevel_t& level = kCpuLevels[i];
        if (name != level.name)
            continue;
        if (Available(level)) {
            *mask = level.flags;
            return true;
        }
        // Tells a kernel left out of the build from a processor that lacks the feature.
        const bool built = (level.flags & ~GetBuiltCpuFeatures()) == 0;
        *error = "--cpu " + name + ": " +
                 (built ? "this CPU lacks " + name : "this build has no " + name + " kernels") +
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
