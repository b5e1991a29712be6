// The main of the unit tests: GoogleTest's own flags, and --qv_cpu=LEVEL,
// which limits the kernels of every decoder and context the tests open to
// that level (c, sse2, sse41, avx2, neon), so that one program checks the
// core at each level.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "framework/CpuFeatures.h"

namespace {

bool TakeLevel(const char* arg) {
    const char kFlag[] = "--qv_cpu=";
    if (std::strncmp(arg, kFlag, sizeof kFlag - 1) != 0)
        return false;
    const char* name = arg + sizeof kFlag - 1;
    for (int i = 0; i < kCpuLevelCount; ++i) {
        if (std::strcmp(name, kCpuLevels[i].name) == 0) {
            SetCpuFeatureMask(kCpuLevels[i].flags);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (!TakeLevel(argv[i])) {
            std::fprintf(stderr, "unknown argument '%s' (--qv_cpu=c|sse2|sse41|avx2|neon)\n",
                         argv[i]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
