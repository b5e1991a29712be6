// Decoding through the plug-in's instance table, as a host that displays
// pictures does: each frame goes over with a prefix byte, its size is asked
// first, and it is decoded straight into a BGRA buffer of that size.
#include <vector>

#include "formats/PictureHeaderInfo.h"
#include "formats/PictureTypes.h"
#include "tools/qvdec/DecodePath.h"
#include "tools/qvdec/PluginHost.h"

namespace qvdec {
namespace {

// Any byte with a nonzero high half is a valid prefix; its low half is not
// looked at.
constexpr uint8_t kFramePrefix = 0x10;

// The largest picture side this host makes a pixel buffer for, the same as
// the decoder's own limit. A damaged header may announce up to 65535 x 65535;
// such a frame is still handed over, so that the plug-in follows the stream
// as it would with any host, but without a buffer rather than with one of
// many gigabytes, and it counts as failed.
constexpr uint32_t kLargestSide = 4096;

// A picture side is at most 16 bits, so no frame has this size.
constexpr uint32_t kNoFrameSize = 0xffffffffu;

std::string SizeText(uint32_t width, uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The plug-in answers only "decoded" or "not": a failure's status word is
// "failed", and its reason is what the host can tell.
void Fail(const std::string& reason, FrameInfo* info) {
    info->ok = false;
    info->status = "failed";
    info->reason = reason;
}

class PluginPath : public DecodePath {
public:
    bool Start(const std::string& library, std::string* error) {
        return host_.Start(library, error);
    }
    void Decode(uint8_t* data, size_t size, DecodedFrame* frame) override;

private:
    IVideoDecompressDataStruct Record();
    bool AskSize(std::string* error);
    bool DecodeInto(uint8_t* pixels, size_t row_bytes);
    void Deliver(size_t row_bytes, Picture* picture);

    PluginHost host_;
    std::vector<uint8_t> framed_;
    std::vector<uint8_t> pixels_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool host_flag_ = false;
};

IVideoDecompressDataStruct PluginPath::Record() {
    IVideoDecompressDataStruct record{};
    record.data = framed_.data();
    record.data_size = static_cast<uint32_t>(framed_.size());
    record.embedded = false;
    record.height_ptr = &height_;
    record.width_ptr = &width_;
    record.flag_ptr = &host_flag_;
    return record;
}

// With a valid prefix the instance refuses only when it holds no decoder:
// after an open failed (a size it could not open, or out of memory) it holds
// none until a DecompressFrame opens one at that frame's size. A decode that
// expects a size no frame has opens it and decodes nothing; the size can be
// asked then. Refused again, the instance could not open one.
bool PluginPath::AskSize(std::string* error) {
    width_ = height_ = 0;
    IVideoDecompressDataStruct query = Record();
    if (host_.table().GetFrameDimensions(host_.instance(), &query) == 1)
        return true;
    uint8_t unused[4];
    width_ = height_ = kNoFrameSize;
    DecodeInto(unused, 0);
    width_ = height_ = 0;
    query = Record();
    if (host_.table().GetFrameDimensions(host_.instance(), &query) == 1)
        return true;
    *error =
        "the plug-in could not open a decoder for the frame (a size beyond its limit, or out of "
        "memory)";
    return false;
}

bool PluginPath::DecodeInto(uint8_t* pixels, size_t row_bytes) {
    // The record carries the size the host expects, which is the size the
    // plug-in just reported, and a buffer of that size (or none).
    IVideoDecompressDataStruct record = Record();
    record.row_bytes = static_cast<int32_t>(row_bytes);
    record.pixels = pixels;
    return host_.table().DecompressFrame(host_.instance(), &record) == 1;
}

void PluginPath::Deliver(size_t row_bytes, Picture* picture) {
    picture->layout = PixelLayout::kBgra;
    picture->width = static_cast<int>(width_);
    picture->height = static_cast<int>(height_);
    picture->plane[0] = pixels_.data();
    picture->stride[0] = static_cast<ptrdiff_t>(row_bytes);
}

void PluginPath::Decode(uint8_t* data, size_t size, DecodedFrame* frame) {
    FrameInfo& info = frame->info;
    framed_.assign(1, kFramePrefix);
    framed_.insert(framed_.end(), data, data + size);
    // The plug-in tells a key frame from others but no more; the type's
    // letter and the size come from the picture header, as on the core
    // path, also for a frame the plug-in cannot open a decoder for.
    qv::PictureHeaderInfo header = qv::ReadPictureHeaderInfo(data, size);
    info.type = qv::PictureTypeLetter(header.ok ? header.type : qv::kUnknownPictureType);
    info.width = header.ok ? static_cast<unsigned>(header.width) : 0;
    info.height = header.ok ? static_cast<unsigned>(header.height) : 0;
    std::string error;
    if (!AskSize(&error)) {
        Fail(error, &info);
        return;
    }
    if (!header.ok) {
        info.width = width_;
        info.height = height_;
    }

    bool fits = width_ <= kLargestSide && height_ <= kLargestSide;
    size_t row_bytes = fits ? 4 * static_cast<size_t>(width_) : 0;
    if (fits)
        pixels_.resize(row_bytes * height_ + 4);
    bool decoded = DecodeInto(fits ? pixels_.data() : nullptr, row_bytes);
    if (!decoded || !fits) {
        Fail(fits ? "the plug-in could not decode the frame (it does not say why)"
                  : "the frame announces " + SizeText(width_, height_) +
                        ", beyond the largest picture qvdec decodes",
             &info);
        return;
    }
    info.ok = true;
    info.status = "0";
    info.reason.clear();
    Deliver(row_bytes, &frame->bgra);
}

}  // namespace

std::unique_ptr<DecodePath> OpenPluginPath(const std::string& library, std::string* error) {
    auto path = std::make_unique<PluginPath>();
    if (!path->Start(library, error))
        return nullptr;
    return path;
}

}  // namespace qvdec
