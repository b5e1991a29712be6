// A way of decoding frames: through the core's decompress context, or
// through the plug-in library loaded as a host loads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/qvdec/Frame.h"

namespace qvdec {

class DecodePath {
public:
    virtual ~DecodePath() = default;
    // Decodes one compressed frame (picture header first). Failures are
    // reported in frame->info, never by stopping.
    virtual void Decode(uint8_t* data, size_t size, DecodedFrame* frame) = 0;
};

// The core path delivers the decoded YUV samples and, with `bgra`, their
// BGRA conversion as well; with `conceal`, a frame that fails is concealed
// where the decompress context can (DecompressConcealFrame) and delivered
// as such. Null with *error set when the default allocator cannot be made.
std::unique_ptr<DecodePath> OpenCorePath(bool bgra, bool conceal, std::string* error);

// The plug-in path delivers the BGRA pixels of the library at `library`.
std::unique_ptr<DecodePath> OpenPluginPath(const std::string& library, std::string* error);

}  // namespace qvdec
