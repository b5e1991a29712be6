/*
 * Finds a version text by searching the raw bytes of a library file for a marker, and builds the
 * report lines from it. An unreadable file, an absent marker and a marker with no printable text
 * after it all give an empty string, which the report shows as no version found.
 */
#include "tools/qvdec/PluginVersion.h"

#include <fstream>
#include <iterator>

#include "plugin/Version.h"

namespace qvdec {
namespace {

// A version is short and printable; the text ends at its terminating zero.
constexpr size_t kLongestVersion = 64;

bool VersionCharacter(char c) { return c > ' ' && c <= '~'; }

}  // namespace

std::string PluginVersion(const std::string& library) {
    std::ifstream file(library, std::ios::binary);
    if (!file)
        return "";
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    const std::string marker = qv::kVersionMarker;
    size_t at = bytes.find(marker);
    if (at == std::string::npos)
        return "";
    size_t begin = at + marker.size();
    size_t end = begin;
    // The scan ends at the end of the file, after 64 characters, or at the first byte outside '!'
    // to '~', so a space ends the version as well as a zero.
    while (end < bytes.size() && end - begin < kLongestVersion && VersionCharacter(bytes[end]))
        ++end;
    return bytes.substr(begin, end - begin);
}

std::string LibraryVersionLines(const std::string& default_plugin) {
    std::string lines = std::string("decoder core ") + qv::LibraryVersion() + " (built in)\n";
    const std::string plugin = PluginVersion(default_plugin);
    if (plugin.empty())
        return lines + "plug-in: no version found in '" + default_plugin + "'\n";
    return lines + "plug-in " + plugin + " ('" + default_plugin + "')\n";
}

}  // namespace qvdec
