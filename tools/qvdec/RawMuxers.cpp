// Raw picture files: planar YUV 4:2:0 (.yuv) or BGRA rows (.bgra), the
// visible rows of each frame one after another. A failed frame writes
// nothing.
#include "tools/common/OutputFile.h"
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

class RawMuxer : public Muxer {
public:
    explicit RawMuxer(PixelLayout layout) : layout_(layout) {}

    bool Open(const std::string& path, const StreamInfo& info) override {
        return file_.Open(path, info.input) || Fail(file_.error());
    }
    bool Write(const DecodedFrame& frame) override {
        const Picture& picture = layout_ == PixelLayout::kBgra ? frame.bgra : frame.yuv;
        if (picture.plane[0] == nullptr)
            return true;
        bool ok = ForEachRow(picture, [this](const uint8_t* row, size_t size) {
            return file_.Write(row, size);
        });
        return ok || Fail(file_.error());
    }
    bool Close(bool) override { return file_.Commit() || Fail(file_.error()); }
    void Abandon() override { file_.Abandon(); }

private:
    PixelLayout layout_;
    qv::OutputFile file_;
};

}  // namespace

std::unique_ptr<Muxer> CreateYuvMuxer(const MuxerOptions&) {
    return std::make_unique<RawMuxer>(PixelLayout::kYuv420);
}
std::unique_ptr<Muxer> CreateBgraMuxer(const MuxerOptions&) {
    return std::make_unique<RawMuxer>(PixelLayout::kBgra);
}

}  // namespace qvdec
