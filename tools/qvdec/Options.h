// The command line: qvdec INPUT [options].
#pragma once

#include <cstdint>
#include <string>

#include "tools/qvdec/Muxer.h"

namespace qvdec {

struct Options {
    std::string input;
    std::string output;  // empty: no output file
    std::string muxer;   // after parsing: always a known muxer name
    uint32_t limit = 0;  // 0: every frame (--limit itself takes 1 and more)
    uint32_t skip = 0;
    uint32_t frame = 0;         // --frame: skip and limit 1
    bool limit_given = false;
    bool skip_given = false;
    bool frame_given = false;
    bool single_picture = false;    // at most one picture is written
    bool output_defaulted = false;  // y4m to standard output, no -o or --muxer given
    bool quiet = false;
    bool use_plugin = false;
    std::string plugin_path;  // empty: the library built beside qvdec
    unsigned cpu_mask = ~0u;  // kernel levels of the core path (--cpu)
    bool help = false;
    bool version = false;
    std::string verify;      // expected md5 digest, 32 hex digits; empty: none
    std::string frametimes;  // where to write each frame's decoding time
    bool conceal = false;  // show failed frames concealed
    bool info = false;  // describe the stream from its headers, decode nothing
    bool json = false;  // the description as one JSON document
    int png_level = kPngLevelDefault;  // --png-level
    int track = -1;  // --track: a container's track by number; -1: the first of ours
};

// False with *error set for a command line that cannot be run. Options may
// come before or after the input; parsing can be repeated in one process.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

std::string UsageText();

}  // namespace qvdec
