// The --cpu word: which kernel levels the core may use.
#pragma once

#include <string>

namespace qvdec {

// The feature mask for c, sse2, sse41, avx2, neon or auto. False with *error
// set for any other word, and for a level this build has no kernels for
// (neon on x86, the x86 levels on ARM) or this CPU lacks: the message names
// the levels there are.
bool CpuMaskFromName(const std::string& name, unsigned* mask, std::string* error);

// The levels this build and this CPU have, C first, then "auto".
std::string CpuLevelNames();

}  // namespace qvdec
