// Moves the frames of an IVF file, unchanged, into a Matroska or AVI file
// (through the project's writers) or an MP4 file (the tests' fixture
// writer), intra pictures marked as key frames: files of GStreamer's own
// demuxers for the plug-in's tests.
#pragma once

#include <string>

namespace qvgst_test {

// The container is told by the output's extension: mkv, avi or mp4. False
// with the reason in *error.
bool RemuxIvf(const std::string& in, const std::string& out, std::string* error);

}  // namespace qvgst_test
