// Decoding through the core's decompress context, with the decoder adapter's
// rule for a picture size that changes in mid-stream: a frame refused with
// "size differs" is decoded again by a context opened at the frame's size.
#include <vector>

#include "color/BgraImage.h"
#include "color/DecompressContextRecord.h"
#include "decoder/H263Decoder.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"
#include "tools/common/PictureTypes.h"
#include "tools/qvdec/DecodePath.h"
#include "tools/qvdec/ResultWords.h"

namespace qvdec {
namespace {

// The size every context starts with, as a freshly made adapter does.
constexpr int kFirstWidth = 128;
constexpr int kFirstHeight = 96;

struct Attributes {
    bool read = false;  // the header could be read
    unsigned type = 0;
    unsigned width = 0;
    unsigned height = 0;
};

class CorePath : public DecodePath {
public:
    CorePath(IAllocator* allocator, bool bgra) : allocator_(allocator), bgra_wanted_(bgra) {}
    ~CorePath() override {
        DecompressClose(context_);
        CFAllocator_FreeComponentSingleton(allocator_);
    }

    void Decode(uint8_t* data, size_t size, DecodedFrame* frame) override;

private:
    // A header that cannot be read leaves all three at 0.
    Attributes ReadAttributes(uint8_t* data, unsigned size) {
        Attributes a;
        a.read = DecompressGetFrameAttributes(context_, data, size, &a.type, &a.width,
                                              &a.height) == kDecodeOk;
        return a;
    }
    int DecodeOnce(uint8_t* data, unsigned size, Attributes* attributes);
    int ReopenAndDecode(uint8_t* data, unsigned size, Attributes* attributes);
    void Describe(int status, const Attributes& attributes, FrameInfo* info) const;
    void DeliverPicture(DecodedFrame* frame);
    void DeliverBgra(Picture* picture);

    IAllocator* allocator_;
    bool bgra_wanted_;
    void* context_ = nullptr;
    std::vector<uint8_t> bgra_;
};

int CorePath::DecodeOnce(uint8_t* data, unsigned size, Attributes* attributes) {
    *attributes = ReadAttributes(data, size);
    return DecompressFrame(context_, data, size, nullptr);
}

// A failed open at the frame's size (a damaged header may announce a size
// above the decoder's limit) costs that one frame: the next one starts again
// from a context of the first size.
int CorePath::ReopenAndDecode(uint8_t* data, unsigned size, Attributes* attributes) {
    DecompressClose(context_);
    context_ = DecompressOpen(static_cast<int>(attributes->width),
                              static_cast<int>(attributes->height), allocator_);
    if (context_ == nullptr) {
        context_ = DecompressOpen(kFirstWidth, kFirstHeight, allocator_);
        return kStatusOpenFailed;
    }
    return DecodeOnce(data, size, attributes);
}

void CorePath::Decode(uint8_t* data, size_t size, DecodedFrame* frame) {
    Attributes attributes;
    int status = kStatusOpenFailed;
    if (context_ == nullptr)
        context_ = DecompressOpen(kFirstWidth, kFirstHeight, allocator_);
    if (context_ != nullptr) {
        unsigned len = static_cast<unsigned>(size);
        status = DecodeOnce(data, len, &attributes);
        if (status == kDecodeSizeChange)
            status = ReopenAndDecode(data, len, &attributes);
    }
    Describe(status, attributes, &frame->info);
    if (context_ == nullptr)
        frame->info.reason = "cannot open a decoder (out of memory)";
    if (status == kDecodeOk)
        DeliverPicture(frame);
}

void CorePath::Describe(int status, const Attributes& attributes, FrameInfo* info) const {
    info->ok = status == kDecodeOk;
    info->status = std::to_string(status);
    info->width = attributes.width;
    info->height = attributes.height;
    info->type = qv::PictureTypeLetter(attributes.read ? static_cast<int>(attributes.type)
                                                       : qv::kUnknownPictureType);
    info->reason.clear();
    if (status == kStatusOpenFailed)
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

std::unique_ptr<DecodePath> OpenCorePath(bool bgra, std::string* error) {
    IAllocator* allocator = nullptr;
    if (CFAllocator_CreateComponentSingleton(&allocator) != 0) {
        *error = "cannot create the default allocator";
        return nullptr;
    }
    return std::make_unique<CorePath>(allocator, bgra);
}

}  // namespace qvdec
