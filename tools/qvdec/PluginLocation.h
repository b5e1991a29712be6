// Where qvdec looks for the plug-in library when --plugin names none.
#pragma once

#include <string>

namespace qvdec {

// The running program's file with symbolic links resolved (from
// /proc/self/exe), or `argv0` when the system cannot tell.
std::string ProgramFile(const char* argv0);

// The plug-in built with the program at `program`: the library of that
// name in the program's own directory when there is one there (a copied
// pair), else in the installed layout's library directory relative to the
// program's when it is there (an installed pair), otherwise the library's
// place in the build tree relative to the program.
std::string PluginBeside(const std::string& program);

// PluginBeside(ProgramFile(argv0)).
std::string DefaultPluginPath(const char* argv0);

}  // namespace qvdec
