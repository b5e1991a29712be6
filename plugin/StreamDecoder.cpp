#include "gst/StreamDecoder.h"

#include <cstring>

#include "color/BgraImage.h"
#include "color/DecompressContextRecord.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"

namespace qvgst {
namespace {

const DecompressContext_t* Record(const void* context) {
    return static_cast<const DecompressContext_t*>(context);
}

void CopyRows(const uint8_t* from, int from_stride, PlaneDestination to, int width, int rows) {
    for (int row = 0; row < rows; ++row)
        std::memcpy(to.data + static_cast<ptrdiff_t>(row) * to.stride,
                    from + static_cast<ptrdiff_t>(row) * from_stride, static_cast<size_t>(width));
}

}  // namespace

bool StreamDecoder::Open() {
    if (CFAllocator_CreateComponentSingleton(&allocator_) != 0)
        return false;
    context_ = OpenFirstContext(allocator_);
    return context_ != nullptr;
}

void StreamDecoder::Close() {
    DecompressClose(context_);
    context_ = nullptr;
    if (allocator_ != nullptr)
        CFAllocator_FreeComponentSingleton(allocator_);
    allocator_ = nullptr;
}

int StreamDecoder::Decode(uint8_t* data, unsigned size, StreamFrame_t* frame) {
    return DecompressStreamFrame(&context_, allocator_, data, size, nullptr, frame);
}

bool StreamDecoder::Conceal() {
    int kept = 0;
    return context_ != nullptr && DecompressConcealFrame(context_, nullptr, &kept) == 0;
}

bool StreamDecoder::HasPicture() const {
    return context_ != nullptr && Record(context_)->planes->y_plane != nullptr;
}

int StreamDecoder::width() const { return HasPicture() ? Record(context_)->width : 0; }
int StreamDecoder::height() const { return HasPicture() ? Record(context_)->height : 0; }

void StreamDecoder::CopyI420(const PlaneDestination planes[3]) const {
    if (!HasPicture())
        return;
    const DecompressContext_t* ctx = Record(context_);
    int chroma_width = (ctx->width + 1) / 2;
    int chroma_height = (ctx->height + 1) / 2;
    CopyRows(ctx->planes->y_plane, ctx->luma_stride, planes[0], ctx->width, ctx->height);
    CopyRows(ctx->planes->u_plane, ctx->chroma_stride, planes[1], chroma_width, chroma_height);
    CopyRows(ctx->planes->v_plane, ctx->chroma_stride, planes[2], chroma_width, chroma_height);
}

void StreamDecoder::ConvertToBgra(uint8_t* pixels, int row_bytes) const {
    if (!HasPicture())
        return;
    const DecompressContext_t* ctx = Record(context_);
    QVImage_t image{kImageFormatBGRA, ctx->width, ctx->height, 0, row_bytes, pixels};
    CreateBGRAFromYUV(context_, &image);
}

}  // namespace qvgst
