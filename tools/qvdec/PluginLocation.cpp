#include "tools/qvdec/PluginLocation.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

// The library's place relative to qvdec's directory in the build tree; set
// by the build.
#ifndef QVDEC_PLUGIN_FROM_PROGRAM
#define QVDEC_PLUGIN_FROM_PROGRAM "libplumeviddec_quorvane.so"
#endif

namespace qvdec {
namespace {

std::filesystem::path ProgramDirectory(const char* argv0) {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        buffer[n] = 0;
        return std::filesystem::path(buffer).parent_path();
    }
    return std::filesystem::path(argv0 != nullptr ? argv0 : "").parent_path();
}

}  // namespace

std::string DefaultPluginPath(const char* argv0) {
    std::filesystem::path dir = ProgramDirectory(argv0);
    std::filesystem::path beside = dir / kPluginFileName;
    std::error_code code;
    if (std::filesystem::exists(beside, code))
        return beside.string();
    return (dir / QVDEC_PLUGIN_FROM_PROGRAM).lexically_normal().string();
}

}  // namespace qvdec
