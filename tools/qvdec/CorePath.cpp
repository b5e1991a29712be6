// Decoding through the core's stream decoder, with the decoder adapter's
// stream rule (plugin/StreamContext.h) for a picture size that changes in
// mid-stream: the decoder starts at the adapter's first size and follows
// each frame's size.
#include <vector>

#include "color/BgraImage.h"
#include "decoder/H263Decoder.h"
#include "formats/PictureTypes.h"
#include "plugin/ResultWords.h"
#include "plugin/StreamDecoder.h"
#include "tools/qvdec/DecodePath.h"

namespace qvdec {
namespace {

// The stream rule gives all-zero attributes for a header it cannot parse,
// and the parse's code kDecodeInvalid; a readable header of size 0 x 0 has
// no macroblocks that could fail with it.
bool HeaderRead(int status, const StreamFrame_t& a) {
    return status != kDecodeInvalid || a.width != 0 || a.height != 0 || a.type != 0;
}

class CorePath : public DecodePath {
public:
    CorePath(bool bgra, bool conceal) : bgra_wanted_(bgra), conceal_(conceal) {}

    // As a freshly made adapter, the stream starts on a context of the first
    // size; the stream rule opens one itself whenever there is none, so only
    // a missing allocator stops the path.
    bool Open() { return decoder_.Open() || decoder_.ready(); }

    void Decode(uint8_t* data, size_t size, DecodedFrame* frame) override;

private:
    void Describe(int status, const StreamFrame_t& attributes, FrameInfo* info) const;
    bool Conceal(FrameInfo* info);
    void DeliverPicture(DecodedFrame* frame);
    void DeliverBgra(const DecompressPicture_t& shown, Picture* picture);

    bool bgra_wanted_;
    bool conceal_;
    StreamDecoder decoder_;
    std::vector<uint8_t> bgra_;
};

void CorePath::Decode(uint8_t* data, size_t size, DecodedFrame* frame) {
    StreamFrame_t attributes;
    int status = decoder_.Decode(data, static_cast<unsigned>(size), &attributes);
    Describe(status, attributes, &frame->info);
    if (status == kDecodeOk || (conceal_ && Conceal(&frame->info)))
        DeliverPicture(frame);
}

// A failed frame shown with what could be decoded of it and the reference
// picture in the rest, or as the previous picture.
bool CorePath::Conceal(FrameInfo* info) {
    int kept = 0;
    if (!decoder_.Conceal(&kept))
        return false;
    const DecompressPicture_t shown = decoder_.Picture();
    const int macroblocks = ((shown.width + 15) / 16) * ((shown.height + 15) / 16);
    info->concealed = true;
    info->status = "concealed";
    // The size of the picture shown, where the damaged header tells none.
    if (info->width == 0 && info->height == 0) {
        info->width = static_cast<unsigned>(shown.width);
        info->height = static_cast<unsigned>(shown.height);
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
        info->reason = DecompressResultWords(status);
}

void CorePath::DeliverPicture(DecodedFrame* frame) {
    const DecompressPicture_t shown = decoder_.Picture();
    Picture* picture = &frame->yuv;
    picture->layout = PixelLayout::kYuv420;
    picture->width = shown.width;
    picture->height = shown.height;
    for (int p = 0; p < 3; ++p) {
        picture->plane[p] = shown.planes[p];
        picture->stride[p] = shown.strides[p];
    }
    if (bgra_wanted_)
        DeliverBgra(shown, &frame->bgra);
}

// The same conversion the plug-in applies to a host's pixel buffer.
void CorePath::DeliverBgra(const DecompressPicture_t& shown, Picture* picture) {
    picture->layout = PixelLayout::kBgra;
    picture->width = shown.width;
    picture->height = shown.height;
    int row_bytes = 4 * shown.width;
    bgra_.resize(static_cast<size_t>(row_bytes) * static_cast<size_t>(shown.height) + 4);
    decoder_.ConvertToBgra(bgra_.data(), row_bytes);
    picture->plane[0] = bgra_.data();
    picture->stride[0] = row_bytes;
}

}  // namespace

std::unique_ptr<DecodePath> OpenCorePath(bool bgra, bool conceal, std::string* error) {
    auto path = std::make_unique<CorePath>(bgra, conceal);
    if (!path->Open()) {
        *error = "cannot create the default allocator";
        return nullptr;
    }
    return path;
}

}  // namespace qvdec
