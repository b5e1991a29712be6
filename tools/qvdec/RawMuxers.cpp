// Raw picture files: planar YUV 4:2:0 (.yuv) or BGRA rows (.bgra), the
// visible rows of each decoded frame one after another. A failed frame
// writes nothing.
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/OutputFile.h"

namespace qvdec {
namespace {

class RawMuxer : public Muxer {
public:
    explicit RawMuxer(PixelLayout layout) : layout_(layout) {}

    bool Open(const std::string& path, const StreamInfo&) override {
        return file_.Open(path) || Fail(file_.error());
    }
    bool Write(const DecodedFrame& frame) override {
        if (!frame.info.ok)
            return true;
        if (frame.picture.layout != layout_)
            return Fail("the decoder delivered pictures of another pixel layout");
        bool ok = ForEachRow(frame.picture, [this](const uint8_t* row, size_t size) {
            return file_.Write(row, size);
        });
        return ok || Fail(file_.error());
    }
    bool Close() override { return file_.Close() || Fail(file_.error()); }

private:
    PixelLayout layout_;
    OutputFile file_;
};

}  // namespace

std::unique_ptr<Muxer> CreateYuvMuxer() { return std::make_unique<RawMuxer>(PixelLayout::kYuv420); }
std::unique_ptr<Muxer> CreateBgraMuxer() { return std::make_unique<RawMuxer>(PixelLayout::kBgra); }

}  // namespace qvdec
