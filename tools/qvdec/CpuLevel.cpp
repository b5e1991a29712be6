/*
 * Looks up a --cpu word in kCpuLevels to get its feature mask, and lists the names for messages
 * from the same table. "auto" is outside the table and sets every bit.
 */
#include "tools/qvdec/CpuLevel.h"

#include "framework/CpuFeatures.h"

namespace qvdec {

bool CpuMaskFromName(const std::string& name, unsigned* mask) {
    if (name == "auto") {
        *mask = ~0u;
        return true;
    }
    for (int i = 0; i < kCpuLevelCount; ++i) {
        if (name == kCpuLevels[i].name) {
            *mask = kCpuLevels[i].flags;
            return true;
        }
    }
    return false;
}

std::string CpuLevelNames() {
    std::string names;
    for (int i = 0; i < kCpuLevelCount; ++i)
        names += std::string(kCpuLevels[i].name) + ", ";
    return names + "auto";
}

}  // namespace qvdec
