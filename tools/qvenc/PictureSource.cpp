/*
 * Picks the reader for an input from its specification and opens it, so that the caller gets a
 * source whose size and estimated picture count are set, or null and a reason. Opening must
 * succeed before any read, because it fills in the picture size that reading and the count depend
 * on. The Y4M source takes that size from the stream's own header and leaves parsing to its
 * reader; the raw source takes it from the specification and cuts the file by byte count alone.
 * After opening, failures are kept in the source's own error text, prefixed with the input's name.
 */
#include "tools/qvenc/PictureSource.h"

#include <sys/stat.h>

#include "tools/common/InputStream.h"
#include "tools/common/ToolOptions.h"

namespace qv {
namespace {

// Chroma dimensions round up, so an odd size still covers its last column and row: 5x3 takes 15
// luma bytes and two planes of 3x2, 27 in all.
size_t PictureBytes(int width, int height) {
    size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
    return static_cast<size_t>(width) * static_cast<size_t>(height) + 2 * chroma;
}

// The size of a regular file, 0 for anything else (standard input, a pipe).
uint64_t RegularFileSize(const std::string& path) {
    struct stat st;
    if (path == "-" || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

// Rounds down, so a partial picture at the end is not counted, and caps at UINT32_MAX instead of
// wrapping. A size of 0 from a pipe gives 0, which means unknown.
uint32_t Count(uint64_t bytes, size_t each) {
    uint64_t n = each != 0 ? bytes / each : 0;
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

bool OpenInput(const std::string& path, InputStream* input, std::string* error) {
    if (input->Open(path))
        return true;
    *error = "cannot open '" + path + "': " + input->ReadError();
    return false;
}

class Y4mSource : public PictureSource {
public:
    bool Open(const InputSpec& input_spec, std::string* error) {
        auto input = std::make_unique<InputStream>();
        if (!OpenInput(input_spec.path, input.get(), error))
            return false;
        // Taken before the move below gives the stream away, because id() still has to reach it.
        input_ = input.get();
        name_ = InputName(input_spec.path);
        if (!reader_.Open(std::move(input))) {
            *error = name_ + ": " + reader_.error();
            return false;
        }
        info_ = reader_.info();
        // Each picture follows a frame header of at least six bytes.
        total_ = Count(RegularFileSize(input_spec.path), PictureBytes(info_.width, info_.height) + 6);
        return true;
    }
    Y4mStatus Read(YuvPicture* picture) override {
        Y4mStatus status = reader_.ReadFrame(picture);
        if (status == Y4mStatus::kError)
            error_ = name_ + ": " + reader_.error();
        return status;
    }
    FileId id() const override { return input_->id(); }

private:
    InputStream* input_ = nullptr;  // the reader's
    Y4mReader reader_;
    std::string name_;
};

// Pictures of a size given on the command line, Y, U and V packed, one
// after another with nothing between them.
class RawI420Source : public PictureSource {
public:
    bool Open(const InputSpec& input_spec, std::string* error) {
        if (!OpenInput(input_spec.path, &input_, error))
            return false;
        name_ = InputName(input_spec.path);
        info_.width = input_spec.width;
        info_.height = input_spec.height;
        info_.rate = input_spec.rate;
        info_.scale = input_spec.scale;
        total_ = Count(RegularFileSize(input_spec.path), PictureBytes(input_spec.width, input_spec.height));
        return true;
    }
    Y4mStatus Read(YuvPicture* picture) override {
        picture->Allocate(info_.width, info_.height);
        size_t expected = PictureBytes(info_.width, info_.height);
        size_t got = 0;
        for (std::vector<uint8_t>* plane : {&picture->y, &picture->u, &picture->v}) {
            size_t n = input_.Read(plane->data(), plane->size());
            got += n;
            if (n == plane->size())
                continue;
            // A short read has three meanings, and failure is tested first so that an I/O error is
            // not taken for the end of the input.
            if (input_.failed()) {
                error_ = name_ + ": cannot read: " + input_.ReadError();
                return Y4mStatus::kError;
            }
            // `got` adds up over the planes, so this is a clean end only when not one byte of the
            // picture was there. With 4x4 pictures of 24 bytes, a 40-byte file gives one picture,
            // then 16 bytes of luma and no U: an error for picture 1, counting from 0.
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
    FileId id() const override { return input_.id(); }

private:
    InputStream input_;
    std::string name_;
    int index_ = 0;
};

}  // namespace

std::unique_ptr<PictureSource> OpenPictureSource(const InputSpec& input_spec, std::string* error) {
    // A given size wins over the name, so a raw file's path may contain a '%'.
    if (input_spec.width != 0) {
        auto raw = std::make_unique<RawI420Source>();
        if (!raw->Open(input_spec, error))
            return nullptr;
        return raw;
    }
    if (input_spec.path.find('%') != std::string::npos)
        return OpenPngSequence(input_spec, error);
    auto y4m = std::make_unique<Y4mSource>();
    if (!y4m->Open(input_spec, error))
        return nullptr;
    return y4m;
}

}  // namespace qv
