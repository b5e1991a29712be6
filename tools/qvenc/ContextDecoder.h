// Decodes frames through the decompress context the way the plug-in's
// adapter drives it: the context is opened for the first frame's size and
// replaced by one of the new size when a frame of another size arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/IAllocator.h"

namespace qv {

struct DecodedFrame {
    int status = 0;  // the decoder's result, 0 on success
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
    ~ContextDecoder();
    ContextDecoder(const ContextDecoder&) = delete;
    ContextDecoder& operator=(const ContextDecoder&) = delete;

    // False when the allocator or a context could not be made.
    bool ok() const { return allocator_ != nullptr; }
    DecodedFrame Decode(const uint8_t* data, size_t size);

private:
    bool Reopen(int width, int height);

    IAllocator* allocator_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace qv

namespace qv {

class BorderedPicture;

// True when the decoded picture equals the reconstruction over the whole
// decoded (padded) area of all three planes; otherwise *where names the
// first differing sample.
bool FrameEqualsReconstruction(const DecodedFrame& frame, const BorderedPicture& recon,
                               std::string* where);

}  // namespace qv
