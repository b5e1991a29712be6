// The frames of a stream held in memory: IVF (the signature DKIF) or raw
// frames, each preceded by its length as a 4-byte little-endian number, as
// qvdec reads them. The whole input is indexed once at open; a container
// that ends inside a frame, or claims an absurd frame size, keeps the frames
// before that point and says why it stopped, in qvdec's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvweb {

struct IndexedFrame {
    uint64_t offset = 0;     // of the frame's bytes in the input
    uint32_t size = 0;       // bytes of the frame (a truncated last frame: those present)
    uint64_t timestamp = 0;  // in the container's time base (raw: the frame number)
    int type = -1;           // picture type 0..3, -1 where the header cannot be read
    int width = 0;
    int height = 0;
    int quant = 0;
    bool truncated = false;  // the input ends inside this frame
};

struct FrameIndex {
    std::string kind;    // "ivf" or "raw"
    std::string error;   // why the input cannot be read at all; empty when it can
    std::string ending;  // why reading stopped before the end of the input; empty at a clean end
    uint32_t rate = 30;  // frame rate as rate / scale
    uint32_t scale = 1;
    std::vector<IndexedFrame> frames;
};

FrameIndex IndexFrames(const uint8_t* data, size_t size);

}  // namespace qvweb
