// Raw input: frames back to back, each preceded by its length as a 4-byte
// little-endian number. There is no file header, so no frame rate either.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/qvdec/FrameSource.h"

namespace qvdec {
namespace {

// A longer frame is taken as a damaged length field rather than allocated.
constexpr uint32_t kMaxFrameSize = 64u << 20;

class RawSource : public FrameSource {
public:
    ~RawSource() override {
        if (file_ != nullptr)
            std::fclose(file_);
    }

    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        if (file_ == nullptr)
            error_ = "cannot open '" + path + "': " + std::strerror(errno);
        return file_ != nullptr;
    }

    ReadStatus Read(std::vector<uint8_t>* frame) override {
        uint8_t head[4];
        size_t got = std::fread(head, 1, sizeof head, file_);
        if (got == 0 && std::feof(file_))
            return ReadStatus::kEnd;
        if (got != sizeof head)
            return Fail("truncated frame length at frame " + std::to_string(index_));
        uint32_t size = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                        static_cast<uint32_t>(head[2]) << 16 |
                        static_cast<uint32_t>(head[3]) << 24;
        if (size > kMaxFrameSize)
            return Fail("frame " + std::to_string(index_) + " claims " + std::to_string(size) +
                        " bytes, more than the limit");
        frame->resize(size);
        if (size != 0 && std::fread(frame->data(), 1, size, file_) != size)
            return Fail("truncated frame data at frame " + std::to_string(index_));
        ++index_;
        return ReadStatus::kFrame;
    }
    const std::string& error() const override { return error_; }
    uint32_t rate() const override { return 30; }
    uint32_t scale() const override { return 1; }
    const char* kind() const override { return "raw"; }

private:
    ReadStatus Fail(const std::string& why) {
        error_ = std::ferror(file_) ? std::string("read error: ") + std::strerror(errno) : why;
        return ReadStatus::kError;
    }

    std::FILE* file_ = nullptr;
    std::string error_;
    uint32_t index_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> OpenRawSource(const std::string& path, std::string* error) {
    auto source = std::make_unique<RawSource>();
    if (!source->Open(path)) {
        *error = source->error();
        return nullptr;
    }
    return source;
}

}  // namespace qvdec
