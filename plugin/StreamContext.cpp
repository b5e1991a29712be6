#include "plugin/StreamContext.h"

#include <cstdint>

#include "decoder/H263Decoder.h"
#include "plugin/DecompressDispatch.h"

namespace {

bool ImageFitsFrame(const QVImage_t* image, const StreamFrame_t& frame) {
    return static_cast<unsigned>(image->width) == frame.width &&
           static_cast<unsigned>(image->height) == frame.height;
}

// The BGRA output writes 4 x width bytes from the start of every row, and
// its rows go down from `pixels`.
bool ImageRowsHoldWidth(const QVImage_t* image) {
    return static_cast<int64_t>(image->row_bytes) >= 4 * static_cast<int64_t>(image->width);
}

// Replaces the context (if any) by one of the frame's size.
bool OpenAtFrameSize(void** context, IAllocator* allocator, const StreamFrame_t& frame) {
    DecompressClose(*context);
    *context =
        DecompressOpen(static_cast<int>(frame.width), static_cast<int>(frame.height), allocator);
    return *context != nullptr;
}

}  // namespace

void* OpenFirstContext(IAllocator* allocator) {
    return DecompressOpen(kFirstContextWidth, kFirstContextHeight, allocator);
}

int ReadStreamFrame(void* context, unsigned char* data, unsigned len, StreamFrame_t* frame) {
    *frame = StreamFrame_t{0, 0, 0};
    if (context == nullptr)
        return ReadFrameAttributes(data, len, &frame->type, &frame->width, &frame->height);
    return DecompressGetFrameAttributes(context, data, len, &frame->type, &frame->width,
                                        &frame->height);
}

int DecompressStreamFrame(void** context, IAllocator* allocator, unsigned char* data, unsigned len,
                          QVImage_t* image, StreamFrame_t* frame) {
    const int parsed = ReadStreamFrame(*context, data, len, frame);
    const bool image_refused = image != nullptr && !ImageFitsFrame(image, *frame);
    // Opened before the image is looked at: a host whose buffer does not fit
    // can then learn the frame's size from the new context and call again.
    // When nothing can be opened (a header that cannot be read, a size no
    // context opens for), the image is refused as a context's course refuses
    // it, so that the caller's expected size stands either way.
    if (*context == nullptr) {
        if (parsed != kDecodeOk)
            return image_refused ? kStreamImageSizeDiffers : parsed;
        if (!OpenAtFrameSize(context, allocator, *frame))
            return image_refused ? kStreamImageSizeDiffers : kStreamOpenFailed;
    }
    if (image_refused)
        return kStreamImageSizeDiffers;
    if (image != nullptr && !ImageRowsHoldWidth(image))
        return kStreamImageRowsShort;
    int result = DecompressFrame(*context, data, len, image);
    if (result != kDecodeSizeChange)
        return result;
    // The new context has the frame's own size, so the second decode cannot
    // meet a size change again.
    if (!OpenAtFrameSize(context, allocator, *frame))
        return kStreamOpenFailed;
    return DecompressFrame(*context, data, len, image);
}
