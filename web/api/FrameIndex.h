// The frames of a stream held in memory: IVF (the signature DKIF), AVI, MP4
// or QuickTime and Matroska (where the build has it) through the formats
// library's readers, or raw frames, each preceded by its length as a 4-byte
// little-endian number, as qvdec reads them. The whole input is indexed once
// at open; IVF or raw frames that end inside a frame, or claim an absurd
// frame size, keep the frames before that point and say why they stopped, in
// qvdec's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvweb {

struct IndexedFrame {
    uint64_t offset = 0;     // of the frame's bytes in the input
    uint32_t size = 0;       // bytes of the frame (a truncated last frame: those present)
    uint64_t timestamp = 0;  // in time units (IVF: its time base; raw: the frame number)
    int type = -1;           // picture type 0..3, -1 where the header cannot be read
    int width = 0;
    int height = 0;
    int quant = 0;
    bool truncated = false;  // the input ends inside this frame
};

struct FrameIndex {
    std::string kind;    // "ivf", "avi", "mp4", "matroska" or "raw"
    std::string error;   // why the input cannot be read at all; empty when it can
    std::string ending;  // why reading stopped before the end of the input; empty at a clean end
    double frame_rate = 30;       // frames per second
    double time_unit = 1.0 / 30;  // seconds per timestamp unit
    std::vector<IndexedFrame> frames;
};

FrameIndex IndexFrames(const uint8_t* data, size_t size);

}  // namespace qvweb
