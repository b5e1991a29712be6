#include "framework/CpuFeatures.h"

#include <atomic>

#if defined(QV_SIMD_X86)
#include <cpuid.h>
#elif defined(QV_SIMD_ARM) && defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace {

// Only the features this build has kernels for are reported: a build
// without SIMD units (QV_WITH_SIMD=OFF, or an architecture without any)
// finds none, so every level it lists is the C one.
#if defined(QV_SIMD_X86)

// AVX2 needs the OS to save the YMM registers too (OSXSAVE and XCR0 bits 1
// and 2), not only the CPU to have it.
bool OsSavesYmm() {
    unsigned xcr0_lo = 0;
    unsigned xcr0_hi = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    return (xcr0_lo & 6u) == 6u;
}

unsigned Detect() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0)
        return 0;
    unsigned flags = 0;
    if (d & bit_SSE2)
        flags |= kCpuSse2;
    if ((flags & kCpuSse2) && (c & bit_SSE4_1))
        flags |= kCpuSse41;
    const bool ymm = (c & bit_OSXSAVE) != 0 && OsSavesYmm();
    if ((flags & kCpuSse41) && ymm && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0 &&
        (b & bit_AVX2) != 0)
        flags |= kCpuAvx2;
    return flags;
}

#elif defined(QV_SIMD_ARM) && defined(__aarch64__)

// Advanced SIMD is part of every AArch64 CPU the Linux ABI runs on.
unsigned Detect() { return kCpuNeon; }

#elif defined(QV_SIMD_ARM) && defined(__arm__) && defined(__linux__)

unsigned Detect() {
    // HWCAP_NEON of 32-bit ARM Linux.
    constexpr unsigned long kHwcapNeon = 1ul << 12;
    return (getauxval(AT_HWCAP) & kHwcapNeon) != 0 ? unsigned{kCpuNeon} : 0u;
}

#elif defined(__wasm_simd128__)

// A module built with SIMD128 is instantiated only by an engine that
// validated its vector instructions, so the feature is given with the build.
unsigned Detect() { return kCpuSimd128; }

#else

unsigned Detect() { return 0; }

#endif

std::atomic<unsigned> g_mask{~0u};

}  // namespace

const CpuLevel_t kCpuLevels[] = {
    {"c", 0},
    {"sse2", kCpuSse2},
    {"sse41", kCpuSse2 | kCpuSse41},
    {"avx2", kCpuSse2 | kCpuSse41 | kCpuAvx2},
    {"neon", kCpuNeon},
#if defined(__wasm__)
    {"simd128", kCpuSimd128},
#endif
};
const int kCpuLevelCount = sizeof kCpuLevels / sizeof kCpuLevels[0];

unsigned GetDetectedCpuFeatures() {
    static const unsigned detected = Detect();
    return detected;
}

unsigned GetBuiltCpuFeatures() {
#if defined(QV_SIMD_X86)
    return kCpuSse2 | kCpuSse41 | kCpuAvx2;
#elif defined(QV_SIMD_ARM)
    return kCpuNeon;
#elif defined(__wasm_simd128__)
    return kCpuSimd128;
#else
    return 0;
#endif
}

unsigned GetCpuFeatures() {
    // With SSE2, SSE4.1 and AVX2 detected (7), a mask of 3 leaves 3.
    return GetDetectedCpuFeatures() & g_mask.load(std::memory_order_relaxed);
}

void SetCpuFeatureMask(unsigned mask) { g_mask.store(mask, std::memory_order_relaxed); }

unsigned GetCpuFeatureMask() { return g_mask.load(std::memory_order_relaxed); }
