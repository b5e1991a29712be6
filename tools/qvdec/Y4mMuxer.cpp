// YUV4MPEG2 output. The stream header fixes one picture size, so a size
// change in mid-stream stops the output with a message naming both sizes.
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/OutputFile.h"

namespace qvdec {
namespace {

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

class Y4mMuxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo& info) override {
        info_ = info;
        return file_.Open(path) || Fail(file_.error());
    }

    bool Write(const DecodedFrame& frame) override {
        if (!frame.info.ok)
            return true;
        const Picture& picture = frame.picture;
        if (picture.layout != PixelLayout::kYuv420)
            return Fail("the decoder delivered pictures of another pixel layout");
        if (!started_ && !WriteHeader(picture))
            return false;
        if (picture.width != width_ || picture.height != height_)
            return Fail("frame " + std::to_string(frame.info.index) +
                        ": the picture size changes from " + SizeText(width_, height_) + " to " +
                        SizeText(picture.width, picture.height) +
                        "; y4m holds one size (write yuv or png instead)");
        bool ok = file_.WriteText("FRAME\n") &&
                  ForEachRow(picture, [this](const uint8_t* row, size_t size) {
                      return file_.Write(row, size);
                  });
        return ok || Fail(file_.error());
    }

    bool Close() override { return file_.Close() || Fail(file_.error()); }

private:
    bool WriteHeader(const Picture& picture) {
        started_ = true;
        width_ = picture.width;
        height_ = picture.height;
        std::string header = "YUV4MPEG2 W" + std::to_string(width_) + " H" +
                             std::to_string(height_) + " F" + std::to_string(info_.rate) + ":" +
                             std::to_string(info_.scale) + " Ip A1:1 C420jpeg\n";
        return file_.WriteText(header) || Fail(file_.error());
    }

    OutputFile file_;
    StreamInfo info_;
    bool started_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace

std::unique_ptr<Muxer> CreateY4mMuxer() { return std::make_unique<Y4mMuxer>(); }

}  // namespace qvdec
