// Checksums of the decoded pictures: one line per frame (framemd5), or one
// digest over every picture of the stream (md5).
#include "formats/FrameMd5.h"
#include "formats/Md5.h"
#include "formats/PictureTypes.h"
#include "tools/common/OutputFile.h"
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

// Writes a line for every frame it gets, with or without a picture. Each line stands by itself, so
// Close commits them even when the stream was cut short.
class FrameMd5Muxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo& info) override {
        // Fail stores the message and returns false, so the expression is true on success and
        // otherwise false with error() set.
        return file_.Open(path, info.input) || Fail(file_.error());
    }
    bool Write(const DecodedFrame& frame) override {
        return file_.WriteText(FrameMd5Line(frame)) || Fail(file_.error());
    }
    bool Close(bool) override { return file_.Commit() || Fail(file_.error()); }
    void Abandon() override { file_.Abandon(); }

private:
    qv::OutputFile file_;
};

// The digest stands for the whole stream: a run that stopped early writes
// none rather than one of a part.
class Md5Muxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo& info) override {
        return file_.Open(path, info.input) || Fail(file_.error());
    }
    bool Write(const DecodedFrame& frame) override {
        // Only the running digest changes here; the file gets its one line in Close.
        digest_.Add(frame);
        return true;
    }
    bool Close(bool whole_stream) override {
        if (!whole_stream) {
            file_.Abandon();
            return true;
        }
        bool ok = file_.WriteText(digest_.Hex() + "\n");
        // Commit stands first in the expression, so it runs even when the write failed; ok stays
        // true only if both succeed.
        ok = file_.Commit() && ok;
        return ok || Fail(file_.error());
    }
    void Abandon() override { file_.Abandon(); }

private:
    qv::OutputFile file_;
    StreamDigest digest_;
};

}  // namespace

// Only visible bytes count, so the padding a stride adds does not change the digest. A 5x3 YUV
// picture hashes 15 bytes of Y, then 3x2 = 6 each of U and V, 27 in all.
void HashPicture(const Picture& picture, qv::Md5* md5) {
    for (int p = 0; p < PlaneCount(picture); ++p)
        qv::HashPlaneRows({picture.plane[p], picture.stride[p], PlaneRowBytes(picture, p),
                           PlaneRows(picture, p)},
                          md5);
}

void StreamDigest::Add(const DecodedFrame& frame) {
    // A failed frame without a picture leaves the digest as it was; a concealed one counts with
    // the picture that stands in for it.
    if (frame.HasPicture())
        HashPicture(frame.Decoded(), &md5_);
}

// Finishes the MD5, so it belongs after the last Add.
std::string StreamDigest::Hex() { return md5_.FinalHex(); }

std::string FrameMd5Line(const DecodedFrame& frame) {
    const FrameInfo& info = frame.info;
    qv::FrameMd5Entry entry;
    entry.frame = static_cast<int>(info.index);
    entry.status = info.status;
    entry.width = static_cast<int>(info.width);
    entry.height = static_cast<int>(info.height);
    // A type such as "-" is no picture letter and becomes the unknown type instead of failing the
    // line.
    if (!qv::PictureTypeFromLetter(info.type.c_str(), &entry.type))
        entry.type = qv::kUnknownPictureType;
    entry.md5 = "-";
    if (frame.HasPicture()) {
        // A new digest for each frame, so a line does not depend on the frames before it.
        qv::Md5 digest;
        HashPicture(frame.Decoded(), &digest);
        entry.md5 = digest.FinalHex();
    }
    return qv::FormatFrameMd5(entry) + "\n";
}

std::unique_ptr<Muxer> CreateFrameMd5Muxer(const MuxerOptions&) {
    return std::make_unique<FrameMd5Muxer>();
}
std::unique_ptr<Muxer> CreateMd5Muxer(const MuxerOptions&) { return std::make_unique<Md5Muxer>(); }

}  // namespace qvdec
