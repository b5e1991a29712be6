// YUV4MPEG2 output through the tools' Y4M writer. The stream header fixes
// one picture size, so the file is made when the first picture arrives, and
// a size change in mid-stream stops the output with a message naming both
// sizes.
#include <cerrno>
#include <cstring>

#include "formats/Y4m.h"
#include "tools/common/FileSink.h"
#include "tools/common/OutputFile.h"
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Open just checks the destination; the first Write with a picture opens the file and writer
// through Start, later ones compare their size with the header, and Close finishes both.
class Y4mMuxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo& info) override {
        path_ = path;
        info_ = info;
        // The directories are made only after the input check has passed; "-" is standard output
        // and needs none.
        return qv::CheckNotInput(path, info.input, &error_) &&
               (path == "-" || qv::MakeParentDirectories(path, &error_));
    }

    bool Write(const DecodedFrame& frame) override {
        const Picture& picture = frame.yuv;
        // A frame without samples is skipped and counts as success. Coming before Start, it also
        // cannot fix the stream's size.
        if (picture.plane[0] == nullptr)
            return true;
        if (!started_ && !Start(picture))
            return false;
        const qv::Y4mInfo& header = writer_.info();
        // After a first picture of 352x288, one of 176x144 stops here before any of its samples
        // are written.
        if (picture.width != header.width || picture.height != header.height)
            return Fail("frame " + std::to_string(frame.info.index) +
                        ": the picture size changes from " +
                        SizeText(header.width, header.height) + " to " +
                        SizeText(picture.width, picture.height) +
                        "; y4m holds one size (write yuv or png instead)");
        // One stride serves both chroma planes, so planes 1 and 2 must be laid out alike.
        bool ok = writer_.WritePlanes(picture.plane[0], static_cast<int>(picture.stride[0]),
                                      picture.plane[1], picture.plane[2],
                                      static_cast<int>(picture.stride[1]));
        return ok || Fail("cannot write '" + path_ + "': " + std::strerror(errno));
    }

    bool Close(bool) override {
        // No picture ever arrived, so no file was opened and there is nothing to commit.
        if (!started_)
            return true;
        // The writer goes first because it writes through file_'s handle; the file can be
        // committed only once the writer is done with it.
        if (!writer_.Close())
            return Fail("cannot write '" + path_ + "': " + std::strerror(errno));
        return file_.Commit() || Fail(file_.error());
    }
    void Abandon() override {
        writer_.Close();
        file_.Abandon();
    }

private:
    bool Start(const Picture& picture) {
        // Set before the checks, so after a failed start Close does not take its early return and
        // report success.
        started_ = true;
        qv::Y4mInfo header;
        header.width = picture.width;
        header.height = picture.height;
        header.rate = info_.rate;
        header.scale = info_.scale;
        // Checked before the file is opened, so an unsuitable size creates no output.
        if (picture.width < 1 || picture.height < 1 || picture.width > qv::kY4mMaxDimension ||
            picture.height > qv::kY4mMaxDimension)
            return Fail("y4m holds pictures of 1 to " + std::to_string(qv::kY4mMaxDimension) +
                        " samples on a side, not " + SizeText(picture.width, picture.height));
        if (!file_.Open(path_, info_.input))
            return Fail(file_.error());
        if (!writer_.Open(std::make_unique<qv::FileSink>(file_.file(), false, false), header))
            return Fail("cannot write '" + path_ + "': " + std::strerror(errno));
        return true;
    }

    // Declared before writer_ and therefore destroyed after it: the writer's sink holds this
    // file's handle, which has to outlive it.
    qv::OutputFile file_;
    qv::Y4mWriter writer_;
    std::string path_;
    StreamInfo info_;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<Muxer> CreateY4mMuxer(const MuxerOptions&) { return std::make_unique<Y4mMuxer>(); }

}  // namespace qvdec
