// Checksums of the decoded pictures: one line per frame (framemd5), or one
// digest over every decoded picture of the stream (md5).
#include "tools/common/Md5.h"
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/OutputFile.h"

namespace qvdec {
namespace {

void HashPicture(const Picture& picture, qv::Md5* md5) {
    ForEachRow(picture, [md5](const uint8_t* row, size_t size) {
        md5->Update(row, size);
        return true;
    });
}

class FrameMd5Muxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo&) override {
        return file_.Open(path) || Fail(file_.error());
    }
    bool Write(const DecodedFrame& frame) override {
        return file_.WriteText(FrameMd5Line(frame)) || Fail(file_.error());
    }
    bool Close() override { return file_.Close() || Fail(file_.error()); }

    static std::string FrameMd5Line(const DecodedFrame& frame) {
        const FrameInfo& info = frame.info;
        std::string md5 = "-";
        if (info.ok) {
            qv::Md5 digest;
            HashPicture(frame.picture, &digest);
            md5 = digest.FinalHex();
        }
        return "frame=" + std::to_string(info.index) + " status=" + info.status +
               " size=" + std::to_string(info.width) + "x" + std::to_string(info.height) +
               " type=" + info.type + " md5=" + md5 + "\n";
    }

private:
    OutputFile file_;
};

class Md5Muxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo&) override {
        return file_.Open(path) || Fail(file_.error());
    }
    bool Write(const DecodedFrame& frame) override {
        if (frame.info.ok)
            HashPicture(frame.picture, &md5_);
        return true;
    }
    bool Close() override {
        bool ok = file_.WriteText(md5_.FinalHex() + "\n");
        ok = file_.Close() && ok;
        return ok || Fail(file_.error());
    }

private:
    OutputFile file_;
    qv::Md5 md5_;
};

}  // namespace

std::string FrameMd5Line(const DecodedFrame& frame) { return FrameMd5Muxer::FrameMd5Line(frame); }

std::unique_ptr<Muxer> CreateFrameMd5Muxer() { return std::make_unique<FrameMd5Muxer>(); }
std::unique_ptr<Muxer> CreateMd5Muxer() { return std::make_unique<Md5Muxer>(); }

}  // namespace qvdec
