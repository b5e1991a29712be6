// Decodes frames through one decompress context into a BGRA image, and
// follows size changes the way the decoder adapter does: a frame of another
// size replaces the context by one of the frame's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "color/BgraImage.h"
#include "framework/IAllocator.h"

namespace qvtest {

class ContextDecoder {
public:
    explicit ContextDecoder(IAllocator* allocator) : allocator_(allocator) {}
    ~ContextDecoder() { Close(); }
    ContextDecoder(const ContextDecoder&) = delete;
    ContextDecoder& operator=(const ContextDecoder&) = delete;

    bool Open(int width, int height);
    void Close();

    // One decode as it stands: 0 or the decoder's code.
    int Decode(const uint8_t* data, size_t size);
    // Like Decode, but a result of 30 replaces the context by one of the
    // frame's size and decodes again; -1 when that open fails.
    int DecodeFollowingSize(const uint8_t* data, size_t size);
    // The attribute query the adapter makes before each decode: 0 or 12.
    int Attributes(const uint8_t* data, size_t size, unsigned* type, unsigned* width,
                   unsigned* height);

    // Reopens for the frame's size when its header announces another one.
    bool FollowSize(const uint8_t* data, size_t size);

    void* context() const { return context_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    IAllocator* allocator_;
    void* context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    QVImage_t image_{};
    std::vector<uint8_t> pixels_;
};

bool IsDocumentedDecodeResult(int result);

}  // namespace qvtest
