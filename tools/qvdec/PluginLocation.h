// Where qvdec looks for the plug-in library when --plugin names none.
#pragma once

#include <string>

namespace qvdec {

constexpr char kPluginFileName[] = "libplumeviddec_quorvane.so";

// The library built beside this program: first in the program's own
// directory, then where the build tree puts it relative to the program.
std::string DefaultPluginPath(const char* argv0);

}  // namespace qvdec
