/*
 * Reads an IVF file into memory and opens the decoder on its frames with either no CPU flags or
 * those of the "neon" entry in kCpuLevels.
 */
#include "bench/arm/OurStream.h"

#include <cstdio>
#include <cstring>

#include "bench/peers/Media.h"
#include "framework/CpuFeatures.h"

namespace {

unsigned NeonFlags() {
    for (int i = 0; i < kCpuLevelCount; ++i)
        if (std::strcmp(kCpuLevels[i].name, "neon") == 0)
            return kCpuLevels[i].flags;
    return 0;
}

}  // namespace

bool OurStream::Open(const char* path, bool neon) {
    const unsigned flags = neon ? NeonFlags() : 0;
    // Zero flags select the C level, so a zero from NeonFlags has to be refused here; otherwise a
    // NEON run would silently count C code.
    if (neon && (flags == 0 || (GetDetectedCpuFeatures() & flags) != flags)) {
        std::fprintf(stderr, "qv_insn: this CPU has no NEON\n");
        return false;
    }
    int width = 0, height = 0;
    if (!LoadIvfFrames(path, &frames_, &width, &height)) {
        std::fprintf(stderr, "qv_insn: %s: not an IVF stream\n", path);
        return false;
    }
    if (!decoder_.Open(&frames_, width, height, flags)) {
        std::fprintf(stderr, "qv_insn: %s does not decode\n", path);
        return false;
    }
    return true;
}
