// Decodes frames through the core's stream decoder the way the plug-in's
// adapter drives the decompress context (plugin/StreamContext.h): the
// context starts at the adapter's first size and follows each frame's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "encoder/PictureView.h"
#include "plugin/StreamDecoder.h"

namespace qv {

struct DecodedFrame {
    int status = 0;  // DecompressStreamFrame's result, 0 on success
    int type = 0;    // from the picture header
    int width = 0;
    int height = 0;
    // Current picture of the context (valid while status is 0, until the
    // next Decode).
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    int luma_stride = 0;
    int chroma_stride = 0;
};

class ContextDecoder {
public:
    ContextDecoder();

    // False when the allocator could not be made.
    bool ok() const { return decoder_.ready(); }
    DecodedFrame Decode(const uint8_t* data, size_t size);

private:
    StreamDecoder decoder_;
};

// True when the decoded picture equals the encoder's reconstruction over the
// whole decoded (padded) area of all three planes; otherwise *where names the
// first differing sample.
bool FrameEqualsReconstruction(const DecodedFrame& frame, const qvenc::PictureView& recon,
                               std::string* where);

}  // namespace qv
