// The version a plug-in library file carries (see plugin/Version.h), read
// from the file as `strings` would find it, without loading the library.
#pragma once

#include <string>

namespace qvdec {

// The version after the marker in the file at `library`, or "" when the
// file cannot be read or carries no marker.
std::string PluginVersion(const std::string& library);

// The lines --version adds after the program's own: the decoder core built
// into qvdec, and the plug-in that --plugin without a path would load.
std::string LibraryVersionLines(const std::string& default_plugin);

}  // namespace qvdec
