// Raw input: frames back to back, each preceded by its length as a 4-byte
// little-endian number. There is no file header, so no frame rate either.
#include <utility>

#include "formats/RawFrames.h"
#include "tools/qvdec/FrameSource.h"

namespace qvdec {
namespace {

constexpr uint32_t kMaxFrameSize = qv::kRawMaxFrameSize;
constexpr uint32_t kLengthBytes = qv::kRawLengthBytes;

// Hands out one frame per Read call and counts them in index_, which supplies both the timestamp
// and the frame number in error messages.
class RawSource : public FrameSource {
public:
    explicit RawSource(qv::InputStream&& input) : input_(std::move(input)) {}

    ReadStatus Read(std::vector<uint8_t>* frame, FrameMeta* meta) override {
        // Taken before the prefix is read, so the offset points at the length bytes and not at the
        // frame data.
        meta->offset = input_.offset();
        meta->timestamp = index_;
        meta->header_bytes = kLengthBytes;
        uint8_t head[kLengthBytes];
        size_t got = input_.Read(head, sizeof head);
        // Zero bytes at a frame boundary is the normal end of the input; one to three bytes, or a
        // failed read, goes to Truncated instead.
        if (got == 0 && !input_.failed())
            return ReadStatus::kEnd;
        if (got != sizeof head) {
            frame->clear();
            return Truncated("truncated frame length");
        }
        uint32_t size = qv::RawFrameLength(head);
        // Checked before the resize below, so a corrupt length cannot cause a huge allocation.
        if (size > kMaxFrameSize) {
            error_ = "frame " + std::to_string(index_) + " claims " + std::to_string(size) +
                     " bytes, more than the limit";
            return ReadStatus::kError;
        }
        frame->resize(size);
        // A length of 0 is a valid empty frame: no read is made and kFrame is returned with an
        // empty vector.
        size_t data = size != 0 ? input_.Read(frame->data(), size) : 0;
        if (data != size) {
            // Keeps just the bytes that arrived. With a length of 1000 and 600 bytes left, the
            // caller gets 600 bytes, kTruncated and "truncated frame data (600 of 1000 bytes)".
            frame->resize(data);
            return Truncated("truncated frame data (" + std::to_string(data) + " of " +
                             std::to_string(size) + " bytes)");
        }
        ++index_;
        return ReadStatus::kFrame;
    }
    const std::string& error() const override { return error_; }
    uint32_t rate() const override { return 30; }
    uint32_t scale() const override { return 1; }
    uint32_t announced_frames() const override { return 0; }
    uint32_t file_header_bytes() const override { return 0; }
    const char* kind() const override { return "raw"; }
    const qv::FileId& id() const override { return input_.id(); }

private:
    // Tells a failing input from one that simply ended: a read error replaces the caller's text
    // and gives kError, otherwise the text stands and the result is kTruncated. The message is
    // built before index_ moves on, so it names the current frame.
    ReadStatus Truncated(const std::string& what) {
        bool failed = input_.failed();
        error_ = (failed ? "read error: " + input_.ReadError() : what) + " at frame " +
                 std::to_string(index_);
        ++index_;
        return failed ? ReadStatus::kError : ReadStatus::kTruncated;
    }

    qv::InputStream input_;
    std::string error_;
    uint32_t index_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenRawSource(qv::InputStream&& input, std::string*) {
    return std::make_unique<RawSource>(std::move(input));
}

}  // namespace qvdec
