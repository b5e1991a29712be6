// One PNG file per decoded (or concealed) frame, named from a %d pattern by
// the frame's number in the stream. The pictures are compressed on a small
// pool of threads and their files written here in frame order, each under a
// temporary name and renamed when complete; when one cannot be written, the
// output stops there and the files of the frames before it stay.
#include <string>

#include "tools/common/OutputFile.h"
#include "tools/common/FileNamePattern.h"
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/PngPool.h"

namespace qvdec {
namespace {

class PngMuxer : public Muxer {
public:
    explicit PngMuxer(const MuxerOptions& options)
        : pool_(PngThreadCount(), options.png_level), single_(options.single_picture) {}

    bool Open(const std::string& path, const StreamInfo& info) override {
        if (path == "-")
            return Fail("png output writes one file per frame and needs a file name pattern");
        input_ = info.input;
        return pattern_.Parse(path, &error_, single_) &&
               qv::MakeParentDirectories(path, &error_);
    }

    bool Write(const DecodedFrame& frame) override {
        const Picture& picture = frame.bgra;
        if (picture.plane[0] == nullptr)
            return true;
        if (picture.width <= 0 || picture.height <= 0)
            return Fail("frame " + std::to_string(frame.info.index) +
                        ": a picture of size 0 cannot be written as PNG");
        while (!pool_.HasRoom())
            if (!WriteOldest())
                return false;
        pool_.Submit(frame.info.index, picture);
        return true;
    }

    bool Close(bool) override {
        while (!pool_.Empty())
            if (!WriteOldest())
                return false;
        return true;
    }

private:
    bool WriteOldest() {
        std::unique_ptr<PngJob> job = pool_.TakeOldest();
        std::string path = pattern_.Format(job->index);
        if (!job->ok)
            return Fail("cannot write '" + path + "': the compressor could not be made");
        qv::OutputFile file;
        if (!file.Open(path, input_) || !file.Write(job->png.data(), job->png.size()) ||
            !file.Commit())
            return Fail(file.error());
        return true;
    }

    PngPool pool_;
    bool single_;
    qv::FileNamePattern pattern_;
    qv::FileId input_;
};

}  // namespace

std::unique_ptr<Muxer> CreatePngMuxer(const MuxerOptions& options) {
    return std::make_unique<PngMuxer>(options);
}
bool PngAvailable() { return true; }

}  // namespace qvdec
