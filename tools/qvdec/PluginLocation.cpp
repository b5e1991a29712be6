#include "tools/qvdec/PluginLocation.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

// All three come from the build: the library's file name, its directory
// relative to the program's directory in the build tree, and the same in
// the installed layout (the library directory seen from the program
// directory, "../lib" or "../lib/<multiarch>").
#ifndef QVDEC_PLUGIN_FILE_NAME
#define QVDEC_PLUGIN_FILE_NAME "libplumeviddec_quorvane.so"
#endif
#ifndef QVDEC_PLUGIN_DIR_FROM_PROGRAM
#define QVDEC_PLUGIN_DIR_FROM_PROGRAM "."
#endif
#ifndef QVDEC_PLUGIN_DIR_INSTALLED
#define QVDEC_PLUGIN_DIR_INSTALLED "../lib"
#endif

namespace qvdec {

std::string ProgramFile(const char* argv0) {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        buffer[n] = 0;
        return buffer;
    }
    return argv0 != nullptr ? argv0 : "";
}

std::string PluginBeside(const std::string& program) {
    std::filesystem::path dir = std::filesystem::path(program).parent_path();
    if (dir.empty())
        dir = ".";
    std::error_code code;
    for (const char* place : {".", QVDEC_PLUGIN_DIR_INSTALLED}) {
        std::filesystem::path candidate =
            (dir / place / QVDEC_PLUGIN_FILE_NAME).lexically_normal();
        if (std::filesystem::is_regular_file(candidate, code))
            return candidate.string();
    }
    return (dir / QVDEC_PLUGIN_DIR_FROM_PROGRAM / QVDEC_PLUGIN_FILE_NAME).lexically_normal().string();
}

std::string DefaultPluginPath(const char* argv0) { return PluginBeside(ProgramFile(argv0)); }

}  // namespace qvdec
