// Decoding through an instance's table as a host does, and what the host
// then sees of each frame: the call's result, the size it stored, and the
// current picture read back row by row through BlitTo32.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/QuorvaneHostInterface.h"
#include "tests/robustness/StreamCorpus.h"

namespace qvtest {

struct FrameOutcome {
    int result = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // the current picture; empty unless decoded
};

bool operator==(const FrameOutcome& a, const FrameOutcome& b);
inline bool operator!=(const FrameOutcome& a, const FrameOutcome& b) { return !(a == b); }

// One DecompressFrame call with an embedded frame (no prefix byte) and no
// pixel buffer, then the picture read back when the call succeeded.
FrameOutcome DecodeAndRead(IVideoDecompressorInstance* instance, const Frame& frame);

// EmbeddedIsKeyFrame on the frame.
int IsKeyFrame(IVideoDecompressorInstance* instance, const Frame& frame);

// The stream decoded from start to end by an instance of its own, made by a
// component of its own.
std::vector<FrameOutcome> DecodeAlone(const Stream& stream);

}  // namespace qvtest
