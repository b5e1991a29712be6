// qvdec --info: what a stream holds, from its container and its picture
// headers alone, without decoding: a summary (container, frame count,
// sizes, duration at the container's rate, bits per pixel, a container's
// tracks) and one entry per
// frame (index, file offset, bytes, timestamp, picture type, size, version,
// quantiser, extra-information bytes), as text or as one JSON document. A
// frame whose header cannot be read is listed with the reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/PictureHeaderInfo.h"
#include "tools/qvdec/FrameSource.h"

namespace qvdec {

struct FrameEntry {
    uint32_t index = 0;
    FrameMeta meta;
    uint32_t bytes = 0;
    bool truncated = false;  // the input ended inside this frame
    qv::PictureHeaderInfo header;
};

struct StreamReport {
    std::string input;
    std::string container;
    uint32_t rate = 0;
    uint32_t scale = 0;
    uint32_t announced_frames = 0;
    std::vector<TrackInfo> tracks;   // a container's, the read one marked
    std::vector<std::string> notes;  // what the container's reader passed over
    std::vector<FrameEntry> frames;
    std::string input_error;  // why reading stopped early, if it did
    std::string end_note;     // the reader's word on a frame cut short
};

// Reads every frame's container header and picture header.
StreamReport InspectStream(FrameSource* source, const std::string& input);

std::string ReportText(const StreamReport& report);
std::string ReportJson(const StreamReport& report);

// Whether every frame's header could be read (and the input read to its end).
bool ReportClean(const StreamReport& report);

}  // namespace qvdec
