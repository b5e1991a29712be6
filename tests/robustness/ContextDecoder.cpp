/*
 * Wraps the stream decoder together with the BGRA image it writes to. Opening a context also sizes
 * the image, and the decode calls pass that image along. A size change is handled either before
 * decoding, by querying the header and reopening, or during it, by resizing the image and decoding
 * again.
 */
#include "tests/robustness/ContextDecoder.h"

#include "color/BgraImage.h"
#include "decoder/H263Decoder.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

namespace qvtest {

// When the open fails, the image and the recorded size stay as they were.
bool ContextDecoder::Open(int width, int height) {
    if (!decoder_.Open(allocator_, width, height))
        return false;
    SizeImage(width, height);
    return true;
}

// The pixel pointer is taken after assign, which may move the storage. At 176x144 a row is 704
// bytes and the image 101376, all zeroed.
void ContextDecoder::SizeImage(int width, int height) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    image_.format = kImageFormatBGRA;
    image_.width = width;
    image_.height = height;
    image_.bottom_up = 0;
    image_.row_bytes = 4 * width;
    image_.pixels = pixels_.data();
}

void ContextDecoder::Close() { decoder_.Close(); }

int ContextDecoder::Decode(const uint8_t* data, size_t size) {
    return decoder_.DecodeFrame(const_cast<uint8_t*>(data), static_cast<unsigned>(size), &image_);
}

int ContextDecoder::Attributes(const uint8_t* data, size_t size, unsigned* type, unsigned* width,
                               unsigned* height) {
    return DecompressGetFrameAttributes(decoder_.context(), const_cast<uint8_t*>(data),
                                        static_cast<unsigned>(size), type, width, height);
}

// The stream rule decodes only into an image of the frame's size, so a size
// change takes two calls here, as it does for a host with a pixel buffer.
int ContextDecoder::DecodeFollowingSize(const uint8_t* data, size_t size) {
    unsigned char* bytes = const_cast<uint8_t*>(data);
    const unsigned len = static_cast<unsigned>(size);
    StreamFrame_t frame;
    int result = decoder_.Decode(bytes, len, &frame, &image_);
    if (result == kStreamImageSizeDiffers) {
        SizeImage(static_cast<int>(frame.width), static_cast<int>(frame.height));
        result = decoder_.Decode(bytes, len, &frame, &image_);
    }
    return result;
}

// An unreadable header counts as nothing to follow: the context stays, and the caller's decode
// meets the frame itself.
bool ContextDecoder::FollowSize(const uint8_t* data, size_t size) {
    unsigned type = 0, width = 0, height = 0;
    if (Attributes(data, size, &type, &width, &height) != 0)
        return true;
    if (static_cast<int>(width) == width_ && static_cast<int>(height) == height_)
        return true;
    return Open(static_cast<int>(width), static_cast<int>(height));
}

bool IsDocumentedDecodeResult(int result) {
    return result == kDecodeOk || result == kDecodeOutOfData || result == kDecodeInvalid ||
           result == kDecodeSizeChange || result == kDecodeBadMbType;
}

}  // namespace qvtest
