// Decodes frames through the core's stream decoder into a BGRA image, and
// follows size changes by the decoder adapter's stream rule
// (plugin/StreamContext.h): a frame of another size replaces the context by
// one of the frame's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "color/BgraImage.h"
#include "framework/IAllocator.h"
#include "plugin/StreamDecoder.h"

namespace qvtest {

class ContextDecoder {
public:
    explicit ContextDecoder(IAllocator* allocator) : allocator_(allocator) {}
    ContextDecoder(const ContextDecoder&) = delete;
    ContextDecoder& operator=(const ContextDecoder&) = delete;

    bool Open(int width, int height);
    void Close();

    // One decode as it stands: 0 or the decoder's code.
    int Decode(const uint8_t* data, size_t size);
    // Like Decode, but by the stream rule: a frame of another size replaces
    // the context (and the image) by one of the frame's size and is decoded
    // again; 1 (kStreamOpenFailed) when that open fails, after which the next
    // call opens a context at its frame's size.
    int DecodeFollowingSize(const uint8_t* data, size_t size);
    // The attribute query the adapter makes before each decode: 0 or
    // kDecodeInvalid.
    int Attributes(const uint8_t* data, size_t size, unsigned* type, unsigned* width,
                   unsigned* height);

    // Reopens for the frame's size when its header announces another one.
    bool FollowSize(const uint8_t* data, size_t size);

    void* context() const { return decoder_.context(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    void SizeImage(int width, int height);

    IAllocator* allocator_;
    StreamDecoder decoder_;
    int width_ = 0;
    int height_ = 0;
    QVImage_t image_{};
    std::vector<uint8_t> pixels_;
};

bool IsDocumentedDecodeResult(int result);

}  // namespace qvtest
