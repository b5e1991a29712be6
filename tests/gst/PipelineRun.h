// Runs GStreamer pipelines in this process for the element tests: the
// plug-in of this build from a registry in a temporary folder, pictures
// gathered by an appsink named "sink", the end told by the bus.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvgst_test {

struct Picture {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    std::vector<uint8_t> bytes;
};

struct RunResult {
    bool eos = false;
    bool error = false;
    bool timed_out = false;
    std::string error_text;  // message and debug text of the error
    std::vector<std::string> warnings;  // message and debug text of each warning
    std::vector<Picture> pictures;
};

// gst_init with GST_PLUGIN_PATH at the build tree and a private registry;
// once per process.
void InitGStreamer();

// A seek made once the pipeline has prerolled, before it plays.
struct Seek {
    GstClockTime target = GST_CLOCK_TIME_NONE;  // none: no seek
    GstSeekFlags flags = GST_SEEK_FLAG_FLUSH;
};

// Runs `description` to its end (EOS or error) or `timeout`, whichever
// comes first, then stops it.
RunResult RunPipeline(const std::string& description, const Seek& seek = Seek(),
                      GstClockTime timeout = 60 * GST_SECOND);

}  // namespace qvgst_test
