// IVF input through the shared container reader.
#include "tools/common/Ivf.h"
#include "tools/qvdec/FrameSource.h"

namespace qvdec {
namespace {

class IvfSource : public FrameSource {
public:
    bool Open(const std::string& path) { return reader_.Open(path); }

    ReadStatus Read(std::vector<uint8_t>* frame) override {
        switch (reader_.ReadFrame(frame, nullptr)) {
        case qv::IvfStatus::kOk:
            return ReadStatus::kFrame;
        case qv::IvfStatus::kEnd:
            return ReadStatus::kEnd;
        case qv::IvfStatus::kError:
            break;
        }
        return ReadStatus::kError;
    }
    const std::string& error() const override { return reader_.error(); }
    uint32_t rate() const override { return reader_.header().rate; }
    uint32_t scale() const override { return reader_.header().scale; }
    const char* kind() const override { return "ivf"; }

private:
    qv::IvfReader reader_;
};

}  // namespace

std::unique_ptr<FrameSource> OpenIvfSource(const std::string& path, std::string* error) {
    auto source = std::make_unique<IvfSource>();
    if (!source->Open(path)) {
        *error = "'" + path + "': " + source->error();
        return nullptr;
    }
    return source;
}

}  // namespace qvdec
