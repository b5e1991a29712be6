// IVF input through the shared container reader.
#include <memory>
#include <utility>

#include "formats/Ivf.h"
#include "tools/qvdec/FrameSource.h"

namespace qvdec {
namespace {

constexpr uint32_t kIvfFileHeaderBytes = 32;
// A 4-byte frame size and an 8-byte timestamp.
constexpr uint32_t kIvfFrameHeaderBytes = 12;

// Adapts the IVF reader to FrameSource. The reader owns the stream; input_ only looks into it.
class IvfSource : public FrameSource {
public:
    bool Open(qv::InputStream&& input) {
        // Built before the move below takes the input's contents away, and kept so that a failed
        // Open can still be named.
        name_ = input.name() == "-" ? "standard input" : "'" + input.name() + "'";
        auto stream = std::make_unique<qv::InputStream>(std::move(input));
        // Taken while stream still owns the object. Moving the unique_ptr does not move the
        // object, so the pointer holds as long as the reader keeps the stream.
        input_ = stream.get();
        return reader_.Open(std::move(stream));
    }

    ReadStatus Read(std::vector<uint8_t>* frame, FrameMeta* meta) override {
        qv::IvfStatus status = reader_.ReadFrame(frame, &meta->timestamp);
        // Offset and header size are set whatever the status, so a truncated frame also has its
        // place in the file.
        meta->offset = reader_.frame_offset();
        meta->header_bytes = kIvfFrameHeaderBytes;
        switch (status) {
        case qv::IvfStatus::kOk:
            return ReadStatus::kFrame;
        case qv::IvfStatus::kEnd:
            return ReadStatus::kEnd;
        case qv::IvfStatus::kTruncated:
            return ReadStatus::kTruncated;
        case qv::IvfStatus::kError:
            break;
        }
        return ReadStatus::kError;
    }
    const std::string& error() const override { return reader_.error(); }
    const std::string& name() const { return name_; }
    uint32_t rate() const override { return reader_.header().rate; }
    uint32_t scale() const override { return reader_.header().scale; }
    uint32_t announced_frames() const override { return reader_.header().frame_count; }
    uint32_t file_header_bytes() const override { return kIvfFileHeaderBytes; }
    const char* kind() const override { return "ivf"; }
    const qv::FileId& id() const override { return input_->id(); }

private:
    qv::IvfReader reader_;
    qv::InputStream* input_ = nullptr;  // the reader's
    std::string name_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenIvfSource(qv::InputStream&& input, std::string* error) {
    auto source = std::make_unique<IvfSource>();
    // On failure the source still exists here, so its name and the reader's message can be copied
    // before it is destroyed.
    if (!source->Open(std::move(input))) {
        *error = source->name() + ": " + source->error();
        return nullptr;
    }
    return source;
}

}  // namespace qvdec
