/*
 * Puts a narrow, checked surface over Encoder. Open validates size and settings before anything is
 * built, so an object exists only for accepted input. Encode then checks each picture against the
 * opened size and passes it on, while reconstruction lends out the encoder's own planes. Close
 * drops the Encoder, and the null pointer left behind is the closed state that Encode and
 * reconstruction test for.
 */
#include "encoder/StreamEncoder.h"

#include "encoder/Encoder.h"

namespace qvenc {

std::unique_ptr<StreamEncoder> StreamEncoder::Open(const EncoderConfig& config, int width,
                                                   int height, std::string* error) {
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) {
        *error = "picture size " + std::to_string(width) + "x" + std::to_string(height) +
                 " is out of range (1..4096 each way)";
        return nullptr;
    }
    if (!ValidateConfig(config, error))
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<StreamEncoder>(new StreamEncoder(config, width, height));
}

StreamEncoder::StreamEncoder(const EncoderConfig& config, int width, int height)
    : encoder_(std::make_unique<Encoder>(config, width, height)), width_(width), height_(height) {}

// Defined here because the header only declares Encoder, and unique_ptr needs the complete type to
// delete it.
StreamEncoder::~StreamEncoder() = default;

namespace {

// Whether every plane is there with at least its width per row.
bool PlanesUsable(const PictureView& picture) {
    // Only pointer and stride can be tested; that enough rows lie behind each plane is up to the
    // caller.
    for (int p = 0; p < 3; ++p) {
        int width = p == 0 ? picture.width : picture.chroma_width();
        if (picture.planes[p] == nullptr || picture.strides[p] < width)
            return false;
    }
    return true;
}

}  // namespace

bool StreamEncoder::Encode(const PictureView& picture, EncodedFrame* frame, int type) {
    // The range test on the type relies on kTypeAuto and kTypeEmpty being the lowest and highest
    // values.
    if (!encoder_ || picture.width != width_ || picture.height != height_ ||
        !PlanesUsable(picture) || type < kTypeAuto || type > kTypeEmpty)
        return false;
    encoder_->EncodeFrame(picture, &frame->bytes, &frame->result, type);
    return true;
}

bool StreamEncoder::Flush(EncodedFrame* /*frame*/) { return false; }

void StreamEncoder::Close() { encoder_.reset(); }

PictureView StreamEncoder::reconstruction() const {
    PictureView view;
    if (!encoder_)
        return view;
    const BorderedPicture& recon = encoder_->reconstruction();
    view.width = width_;
    view.height = height_;
    for (int p = 0; p < 3; ++p) {
        view.planes[p] = recon.origin(p);
        view.strides[p] = recon.stride(p);
    }
    return view;
}

const SyntaxStats& StreamEncoder::stats() const { return encoder_->stats(); }

}  // namespace qvenc
