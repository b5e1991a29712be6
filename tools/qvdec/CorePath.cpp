// Decoding through the core's decompress context, with the decoder adapter's
// stream rule (plugin/StreamContext.h) for a picture size that changes in
// mid-stream: the context starts at the adapter's first size and follows
// each frame's size.
#include <vector>

#include "color/BgraImage.h"
#include "color/DecompressContextRecord.h"
#include "decoder/H263Decoder.h"
#include "formats/PictureTypes.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"
#include "tools/qvdec/DecodePath.h"
#include "tools/qvdec/ResultWords.h"

namespace qvdec {
namespace {

// The stream rule gives all-zero attributes for a header it cannot parse,
// and the parse's code 12; a readable header of size 0 x 0 has no
// macroblocks that could fail with 12.
bool HeaderRead(int status, const StreamFrame_t& a) {
    return status != kDecodeInvalid || a.width != 0 || a.height != 0 || a.type != 0;
}

class CorePath : public DecodePath {
public:
    // As a freshly made adapter, the stream starts on a context of the first
    // size; DecompressStreamFrame opens one itself whenever there is none.
    CorePath(IAllocator* allocator, bool bgra, bool conceal)
        : allocator_(allocator),
          bgra_wanted_(bgra),
          conceal_(conceal),
          context_(OpenFirstContext(allocator)) {}
    ~CorePath() override {
        DecompressClose(context_);
        CFAllocator_FreeComponentSingleton(allocator_);
    }

    void Decode(uint8_t* data, size_t size, DecodedFrame* frame) override;

private:
    void Describe(int status, const StreamFrame_t& attributes, FrameInfo* info) const;
    bool Conceal(FrameInfo* info);
    void DeliverPicture(DecodedFrame* frame);
    void DeliverBgra(Picture* picture);

    IAllocator* allocator_;
    bool bgra_wanted_;
    bool conceal_;
    void* context_;
    std::vector<uint8_t> bgra_;
};

void CorePath::Decode(uint8_t* data, size_t size, DecodedFrame* frame) {
    StreamFrame_t attributes;
    int status = DecompressStreamFrame(&context_, allocator_, data, static_cast<unsigned>(size),
                                       nullptr, &attributes);
    Describe(status, attributes, &frame->info);
    if (status == kDecodeOk || (conceal_ && Conceal(&frame->info)))
        DeliverPicture(frame);
}

// A failed frame shown with what could be decoded of it and the reference
// picture in the rest, or as the previous picture.
bool CorePath::Conceal(FrameInfo* info) {
    int kept = 0;
    if (context_ == nullptr || DecompressConcealFrame(context_, nullptr, &kept) != 0)
        return false;
    const auto* ctx = static_cast<const DecompressContext_t*>(context_);
    const int macroblocks = ((ctx->width + 15) / 16) * ((ctx->height + 15) / 16);
    info->concealed = true;
    info->status = "concealed";
    // The size of the picture shown, where the damaged header tells none.
    if (info->width == 0 && info->height == 0) {
        info->width = static_cast<unsigned>(ctx->width);
        info->height = static_cast<unsigned>(ctx->height);
    }
    if (kept < 0)
        info->reason += "; concealed: the previous picture repeated";
    else
        info->reason += "; concealed: " + std::to_string(kept) + " of " +
                        std::to_string(macroblocks) +
                        " macroblocks decoded, the rest from the reference picture";
    return true;
}

void CorePath::Describe(int status, const StreamFrame_t& attributes, FrameInfo* info) const {
    info->ok = status == kDecodeOk;
    info->status = std::to_string(status);
    info->width = attributes.width;
    info->height = attributes.height;
    info->type = qv::PictureTypeLetter(HeaderRead(status, attributes)
                                           ? static_cast<int>(attributes.type)
                                           : qv::kUnknownPictureType);
    info->reason.clear();
    if (status == kStreamOpenFailed)
        info->reason = "cannot open a decoder for " + std::to_string(attributes.width) + "x" +
                       std::to_string(attributes.height) +
                       " (a size above the decoder's limit, or out of memory)";
    else if (!info->ok)
        info->reason = DecodeResultWords(status);
}

void CorePath::DeliverPicture(DecodedFrame* frame) {
    const auto* ctx = static_cast<const DecompressContext_t*>(context_);
    Picture* picture = &frame->yuv;
    picture->layout = PixelLayout::kYuv420;
    picture->width = ctx->width;
    picture->height = ctx->height;
    picture->plane[0] = ctx->planes->y_plane;
    picture->plane[1] = ctx->planes->u_plane;
    picture->plane[2] = ctx->planes->v_plane;
    picture->stride[0] = ctx->luma_stride;
    picture->stride[1] = ctx->chroma_stride;
    picture->stride[2] = ctx->chroma_stride;
    if (bgra_wanted_)
        DeliverBgra(&frame->bgra);
}

// The same conversion the plug-in applies to a host's pixel buffer.
void CorePath::DeliverBgra(Picture* picture) {
    const auto* ctx = static_cast<const DecompressContext_t*>(context_);
    picture->layout = PixelLayout::kBgra;
    picture->width = ctx->width;
    picture->height = ctx->height;
    int row_bytes = 4 * ctx->width;
    bgra_.resize(static_cast<size_t>(row_bytes) * static_cast<size_t>(ctx->height) + 4);
    QVImage_t image{kImageFormatBGRA, ctx->width, ctx->height, 0, row_bytes, bgra_.data()};
    CreateBGRAFromYUV(context_, &image);
    picture->plane[0] = bgra_.data();
    picture->stride[0] = row_bytes;
}

}  // namespace

std::unique_ptr<DecodePath> OpenCorePath(bool bgra, bool conceal, std::string* error) {
    IAllocator* allocator = nullptr;
    if (CFAllocator_CreateComponentSingleton(&allocator) != 0) {
        *error = "cannot create the default allocator";
        return nullptr;
    }
    return std::make_unique<CorePath>(allocator, bgra, conceal);
}

}  // namespace qvdec
