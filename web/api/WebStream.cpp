#include "web/api/WebStream.h"

#include <utility>

#include "color/BgraImage.h"
#include "decoder/H263Decoder.h"
#include "formats/FrameMd5.h"
#include "plugin/ResultWords.h"

namespace qvweb {

WebStream::WebStream(const uint8_t* data, size_t size, IAllocator* allocator)
    : bytes_(data, data + size), index_(IndexFrames(bytes_.data(), bytes_.size())) {
    // As a freshly made adapter: a context of the first size, or none, in
    // which case the first frame opens one of its own size.
    decoder_.Open(allocator, kFirstContextWidth, kFirstContextHeight);
}

WebStream::~WebStream() = default;

int WebStream::KeyFrameAtOrBefore(int n) const {
    for (int k = n; k > 0; --k)
        if (index_.frames[static_cast<size_t>(k)].type == 0)
            return k;
    return 0;
}

bool WebStream::Decode(int n) {
    if (n < 0 || static_cast<size_t>(n) >= index_.frames.size())
        return false;
    // A frame's picture depends on the ones since the last key frame; going
    // forward within that run, the frames already decoded are not decoded
    // again.
    int from = KeyFrameAtOrBefore(n);
    if (from < next_ && next_ <= n)
        from = next_;
    for (int k = from; k < n; ++k)
        DecodeOne(k);
    DecodeOne(n);
    return true;
}

void WebStream::DecodeOne(int n) {
    const IndexedFrame& frame = index_.frames[static_cast<size_t>(n)];
    StreamFrame_t attributes;
    status_ = decoder_.Decode(bytes_.data() + frame.offset, frame.size, &attributes);
    current_ = n;
    next_ = n + 1;
    const std::string number = "frame " + std::to_string(n) + ": ";
    if (status_ == kDecodeOk) {
        outcome_ = FrameOutcome::kDecoded;
        message_ = number + DecompressResultWords(status_);
    } else {
        outcome_ = FrameOutcome::kFailed;
        message_ = number + (status_ == kStreamOpenFailed
                                 ? "cannot open a decoder for " + std::to_string(attributes.width) +
                                       "x" + std::to_string(attributes.height) +
                                       " (a size above the decoder's limit, or out of memory)"
                                 : DecompressResultWords(status_));
    }
    // A failed frame leaves no picture of its own unless it is concealed.
    has_picture_ = (status_ == kDecodeOk || (conceal_ && Conceal())) &&
                   DecompressGetPicture(decoder_.context(), &picture_) == 0;
}

// A failed frame shown with what could be decoded of it and the reference
// picture in the rest, or as the previous picture.
bool WebStream::Conceal() {
    int kept = 0;
    if (!decoder_.Conceal(&kept))
        return false;
    const DecompressPicture_t shown = decoder_.Picture();
    outcome_ = FrameOutcome::kConcealed;
    const int macroblocks = ((shown.width + 15) / 16) * ((shown.height + 15) / 16);
    if (kept < 0)
        message_ += "; concealed: the previous picture repeated";
    else
        message_ += "; concealed: " + std::to_string(kept) + " of " +
                    std::to_string(macroblocks) +
                    " macroblocks decoded, the rest from the reference picture";
    return true;
}

const uint8_t* WebStream::Rgba() {
    if (!has_picture_)
        return nullptr;
    const int row_bytes = 4 * picture_.width;
    rgba_.resize(static_cast<size_t>(row_bytes) * static_cast<size_t>(picture_.height));
    decoder_.ConvertToBgra(rgba_.data(), row_bytes);
    // The converter writes B, G, R, A; a canvas takes R, G, B, A.
    for (size_t i = 0; i < rgba_.size(); i += 4)
        std::swap(rgba_[i], rgba_[i + 2]);
    return rgba_.data();
}

std::string WebStream::Md5() const {
    if (!has_picture_)
        return "-";
    return qv::PictureMd5(picture_.planes[0], picture_.strides[0], picture_.planes[1],
                          picture_.planes[2], picture_.strides[1], picture_.width, picture_.height);
}

}  // namespace qvweb
