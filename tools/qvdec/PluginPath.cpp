// Decoding through the plug-in's instance table, as a host that displays
// pictures does: each frame goes over with a prefix byte, its size is asked
// first, and it is decoded straight into a BGRA buffer of that size.
#include <vector>

#include "tools/qvdec/DecodePath.h"
#include "tools/qvdec/PluginHost.h"

namespace qvdec {
namespace {

// Any byte with a nonzero high half is a valid prefix; its low half is not
// looked at.
constexpr uint8_t kFramePrefix = 0x10;

class PluginPath : public DecodePath {
public:
    bool Start(const std::string& library, std::string* error) {
        return host_.Start(library, error);
    }
    void Decode(uint8_t* data, size_t size, DecodedFrame* frame) override;

private:
    IVideoDecompressDataStruct Record();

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

void PluginPath::Decode(uint8_t* data, size_t size, DecodedFrame* frame) {
    const IVideoDecompressorInstanceFunctions& table = host_.table();
    IVideoDecompressorInstance* instance = host_.instance();
    framed_.assign(1, kFramePrefix);
    framed_.insert(framed_.end(), data, data + size);

    width_ = height_ = 0;
    IVideoDecompressDataStruct query = Record();
    table.GetFrameDimensions(instance, &query);
    bool key = table.EmbeddedIsKeyFrame(instance, data, size, false) != 0;

    // The record now carries the size the host expects, which is the size
    // the plug-in just reported, and a buffer of that size.
    size_t row_bytes = 4 * static_cast<size_t>(width_);
    pixels_.resize(row_bytes * height_ + 4);
    IVideoDecompressDataStruct record = Record();
    record.row_bytes = static_cast<int32_t>(row_bytes);
    record.pixels = pixels_.data();
    bool ok = table.DecompressFrame(instance, &record) == 1;

    FrameInfo& info = frame->info;
    info.ok = ok;
    info.status = ok ? "0" : "failed";
    info.reason = ok ? "" : "the plug-in could not decode the frame";
    info.width = width_;
    info.height = height_;
    info.type = key ? "key" : "inter";
    if (!ok)
        return;
    Picture& picture = frame->picture;
    picture.layout = PixelLayout::kBgra;
    picture.width = static_cast<int>(width_);
    picture.height = static_cast<int>(height_);
    picture.plane[0] = pixels_.data();
    picture.stride[0] = static_cast<ptrdiff_t>(row_bytes);
}

}  // namespace

std::unique_ptr<DecodePath> OpenPluginPath(const std::string& library, std::string* error) {
    auto path = std::make_unique<PluginPath>();
    if (!path->Start(library, error))
        return nullptr;
    return path;
}

}  // namespace qvdec
