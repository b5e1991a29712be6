// The --cpu word: which kernel levels the core may use.
#pragma once

#include <string>

namespace qvdec {

// The feature mask for c, sse2, sse41, avx2, neon or auto; false for any
// other word. A level above what the CPU has runs the highest one it has.
bool CpuMaskFromName(const std::string& name, unsigned* mask);

std::string CpuLevelNames();

}  // namespace qvdec
