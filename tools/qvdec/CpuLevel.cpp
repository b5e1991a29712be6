#include "tools/qvdec/CpuLevel.h"

#include "framework/CpuFeatures.h"

namespace qvdec {
namespace {

struct Level {
    const char* name;
    unsigned mask;
};

// Each x86 level includes the ones below it.
constexpr Level kLevels[] = {
    {"c", 0},
    {"sse2", kCpuSse2},
    {"sse41", kCpuSse2 | kCpuSse41},
    {"avx2", kCpuSse2 | kCpuSse41 | kCpuAvx2},
    {"neon", kCpuNeon},
    {"auto", ~0u},
};

}  // namespace

bool CpuMaskFromName(const std::string& name, unsigned* mask) {
    for (const Level& level : kLevels) {
        if (name == level.name) {
            *mask = level.mask;
            return true;
        }
    }
    return false;
}

const char* CpuLevelNames() { return "c, sse2, sse41, avx2, neon, auto"; }

}  // namespace qvdec
