/*
 * Holds one decompress context and its allocator, and passes frames to the decompress calls on
 * them. Decode may replace the context as it follows the stream's picture size, whereas
 * DecodeFrame uses the one it finds. The output methods read the current picture back from the
 * context and write nothing while there is none.
 */
#include "plugin/StreamDecoder.h"

#include <cstddef>
#include <cstring>

#include "decoder/H263Decoder.h"
#include "framework/CFAllocatorImpl.h"

namespace {

// Copies `width` bytes a row and leaves the rest of each stride untouched. The row offset is
// computed in ptrdiff_t, so a large picture does not overflow int.
void CopyRows(const uint8_t* from, int from_stride, PlaneDestination_t to, int width, int rows) {
    for (int row = 0; row < rows; ++row)
        std::memcpy(to.data + static_cast<ptrdiff_t>(row) * to.stride,
                    from + static_cast<ptrdiff_t>(row) * from_stride, static_cast<size_t>(width));
}

}  // namespace

bool StreamDecoder::Open(int width, int height) {
    Close();
    if (CFAllocator_CreateComponentSingleton(&allocator_) != 0) {
        allocator_ = nullptr;
        return false;
    }
    owns_allocator_ = true;
    context_ = DecompressOpen(width, height, allocator_);
    return context_ != nullptr;
}

bool StreamDecoder::Open(IAllocator* allocator, int width, int height) {
    Close();
    allocator_ = allocator;
    context_ = DecompressOpen(width, height, allocator_);
    return context_ != nullptr;
}

void StreamDecoder::Close() {
    // The context was opened with this allocator, so it is closed before the allocator is
    // released.
    DecompressClose(context_);
    context_ = nullptr;
    if (owns_allocator_)
        CFAllocator_FreeComponentSingleton(allocator_);
    owns_allocator_ = false;
    allocator_ = nullptr;
}

int StreamDecoder::Decode(uint8_t* data, unsigned size, StreamFrame_t* frame, QVImage_t* image) {
    if (allocator_ == nullptr) {
        *frame = StreamFrame_t{};
        return kStreamOpenFailed;
    }
    return DecompressStreamFrame(&context_, allocator_, data, size, image, frame);
}

int StreamDecoder::DecodeFrame(uint8_t* data, unsigned size, QVImage_t* image) {
    if (context_ == nullptr)
        return kStreamOpenFailed;
    return DecompressFrame(context_, data, size, image);
}

bool StreamDecoder::Conceal(int* kept) {
    // Stays -1 when there is no context, since the && then skips the call.
    int macroblocks = -1;
    const bool shown =
        context_ != nullptr && DecompressConcealFrame(context_, nullptr, &macroblocks) == 0;
    if (kept != nullptr)
        *kept = macroblocks;
    return shown;
}

DecompressPicture_t StreamDecoder::Picture() const {
    DecompressPicture_t picture;
    DecompressGetPicture(context_, &picture);
    return picture;
}

void StreamDecoder::CopyI420(const PlaneDestination_t planes[3]) const {
    const DecompressPicture_t p = Picture();
    if (p.planes[0] == nullptr)
        return;
    // Rounded up so that an odd size keeps its last chroma sample: a width of 175 gives 88.
    const int chroma_width = (p.width + 1) / 2;
    const int chroma_height = (p.height + 1) / 2;
    CopyRows(p.planes[0], p.strides[0], planes[0], p.width, p.height);
    CopyRows(p.planes[1], p.strides[1], planes[1], chroma_width, chroma_height);
    CopyRows(p.planes[2], p.strides[2], planes[2], chroma_width, chroma_height);
}

void StreamDecoder::ConvertToBgra(uint8_t* pixels, int row_bytes) const {
    const DecompressPicture_t p = Picture();
    if (p.planes[0] == nullptr)
        return;
    // The image takes the picture's own size, so `pixels` must have room for p.height rows,
    // `row_bytes` apart.
    QVImage_t image{kImageFormatBGRA, p.width, p.height, 0, row_bytes, pixels};
    CreateBGRAFromYUV(context_, &image);
}
