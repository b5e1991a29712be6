// The SIMD features of the CPU the process runs on, found once from the CPU
// itself (cpuid on x86, the kernel's hardware capabilities on 32-bit ARM;
// NEON is always there on AArch64; in WebAssembly the module itself: a
// SIMD128 module runs only where the engine validated it), and a mask that
// can switch features off for every table filled afterwards. Only the
// features the build has kernels for count: a build without SIMD
// (QV_WITH_SIMD=OFF) finds none.
//
// The mask is internal: tests, benchmarks and the command-line decoder use it
// to run lower levels on a machine that has higher ones. Nothing is exported
// from the plug-in and nothing reads the environment.
#pragma once

enum ECpuFeature : unsigned {
    kCpuSse2 = 1u << 0,
    kCpuSse41 = 1u << 1,
    kCpuAvx2 = 1u << 2,
    kCpuNeon = 1u << 3,
    kCpuSimd128 = 1u << 4,  // WebAssembly's 128-bit SIMD
};

// A kernel level: a name and the features it uses (each x86 level includes
// the ones below it).
struct CpuLevel_t {
    const char* name;
    unsigned flags;
};

// Every level by name, C first: c, sse2, sse41, avx2, neon, and simd128 in
// WebAssembly builds.
extern const CpuLevel_t kCpuLevels[];
extern const int kCpuLevelCount;

// What the CPU has, masked by the last SetCpuFeatureMask.
unsigned GetCpuFeatures();

// What the CPU has, whatever the mask.
unsigned GetDetectedCpuFeatures();

// What this build has kernels for, whatever the CPU (0 without SIMD units).
unsigned GetBuiltCpuFeatures();

// Keeps only the features in `mask` from now on (~0u: all of them). Tables
// already filled keep their entries; decoders and contexts opened afterwards
// use the new level.
void SetCpuFeatureMask(unsigned mask);
unsigned GetCpuFeatureMask();
