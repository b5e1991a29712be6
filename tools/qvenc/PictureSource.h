// qvenc's inputs: the pictures to encode, from a Y4M file, a sequence of PNG
// files (frame_%04d.png, the pattern rule of qvdec's outputs) or a raw file
// of I420 pictures of a size and rate given on the command line. Every
// source hands out packed 8-bit 4:2:0 pictures of one size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/Y4m.h"
#include "tools/common/FileIdentity.h"

namespace qv {

struct InputSpec {
    std::string path;  // "-" is standard input (Y4M and raw only)
    int width = 0;     // --input-res: a raw I420 file; 0: none given
    int height = 0;
    uint32_t rate = 0;  // --fps N/D; 0: none given
    uint32_t scale = 0;
};

class PictureSource {
public:
    virtual ~PictureSource() = default;
    // The next picture; kEnd after the last, kError with error() set.
    virtual Y4mStatus Read(YuvPicture* picture) = 0;
    // Size, rate and pixel aspect of every picture.
    const Y4mInfo& info() const { return info_; }
    const std::string& error() const { return error_; }
    // The file read (for refusing it as an output); none for a sequence.
    virtual FileId id() const { return FileId(); }
    // How many pictures there are as far as can be told before reading
    // them; 0 when unknown (a pipe).
    uint32_t total() const { return total_; }

protected:
    Y4mInfo info_;
    std::string error_;
    uint32_t total_ = 0;
};

// The source `input_spec` names: raw I420 with a size, a PNG sequence for a name
// with a % conversion, Y4M otherwise. Null with *error set (naming the
// input) when it cannot be read.
std::unique_ptr<PictureSource> OpenPictureSource(const InputSpec& input_spec, std::string* error);

// The sequence source, where the build has libpng and libyuv.
std::unique_ptr<PictureSource> OpenPngSequence(const InputSpec& input_spec, std::string* error);

}  // namespace qv
