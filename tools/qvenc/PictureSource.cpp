#include "tools/qvenc/PictureSource.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/common/ToolOptions.h"

namespace qv {
namespace {

size_t PictureBytes(int width, int height) {
    size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    return static_cast<size_t>(width) * static_cast<size_t>(height) + 2 * chroma;
}

// The size of a regular file, 0 for anything else.
uint64_t RegularFileSize(std::FILE* file) {
    struct stat st;
    if (file == nullptr || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint32_t Count(uint64_t bytes, size_t each) {
    uint64_t n = each != 0 ? bytes / each : 0;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

class Y4mSource : public PictureSource {
public:
    bool Open(const InputSpec& spec, std::string* error) {
        if (!reader_.Open(spec.path)) {
            // A file that cannot be opened is named in the reader's message.
            *error = reader_.is_open() ? InputName(spec.path) + ": " + reader_.error()
                                       : reader_.error();
            return false;
        }
        info_ = reader_.info();
        file_ = spec.path;
        // Each picture follows a frame header of at least six bytes.
        std::FILE* f = spec.path == "-" ? nullptr : std::fopen(spec.path.c_str(), "rb");
        total_ = Count(RegularFileSize(f), PictureBytes(info_.width, info_.height) + 6);
        if (f != nullptr)
            std::fclose(f);
        return true;
    }
    Y4mStatus Read(YuvPicture* picture) override {
        Y4mStatus status = reader_.ReadFrame(picture);
        if (status == Y4mStatus::kError)
            error_ = InputName(file_) + ": " + reader_.error();
        return status;
    }
    FileId id() const override { return reader_.id(); }

private:
    Y4mReader reader_;
    std::string file_;
};

// Pictures of a size given on the command line, Y, U and V packed, one
// after another with nothing between them.
class RawI420Source : public PictureSource {
public:
    ~RawI420Source() override {
        if (file_ != nullptr && file_ != stdin)
            std::fclose(file_);
    }
    bool Open(const InputSpec& spec, std::string* error) {
        name_ = InputName(spec.path);
        file_ = spec.path == "-" ? stdin : std::fopen(spec.path.c_str(), "rb");
        if (file_ == nullptr) {
            *error = "cannot open '" + spec.path + "': " + std::strerror(errno);
            return false;
        }
        info_.width = spec.width;
        info_.height = spec.height;
        info_.rate = spec.rate;
        info_.scale = spec.scale;
        total_ = Count(RegularFileSize(file_), PictureBytes(spec.width, spec.height));
        return true;
    }
    Y4mStatus Read(YuvPicture* picture) override {
        picture->Allocate(info_.width, info_.height);
        size_t expected = PictureBytes(info_.width, info_.height);
        size_t got = 0;
        for (std::vector<uint8_t>* plane : {&picture->y, &picture->u, &picture->v}) {
            size_t n = std::fread(plane->data(), 1, plane->size(), file_);
            got += n;
            if (n == plane->size())
                continue;
            if (got == 0)
                return Y4mStatus::kEnd;
            error_ = name_ + ": picture " + std::to_string(index_) + " holds " +
                     std::to_string(got) + " bytes where a " + std::to_string(info_.width) +
                     "x" + std::to_string(info_.height) + " I420 picture takes " +
                     std::to_string(expected) + " (the file ends inside it: is --input-res right?)";
            return Y4mStatus::kError;
        }
        ++index_;
        return Y4mStatus::kOk;
    }
    FileId id() const override { return FileIdOfStream(file_); }

private:
    std::FILE* file_ = nullptr;
    std::string name_;
    int index_ = 0;
};

}  // namespace

std::unique_ptr<PictureSource> OpenPictureSource(const InputSpec& spec, std::string* error) {
    if (spec.width != 0) {
        auto raw = std::make_unique<RawI420Source>();
        if (!raw->Open(spec, error))
            return nullptr;
        return raw;
    }
    if (spec.path.find('%') != std::string::npos)
        return OpenPngSequence(spec, error);
    auto y4m = std::make_unique<Y4mSource>();
    if (!y4m->Open(spec, error))
        return nullptr;
    return y4m;
}

}  // namespace qv
