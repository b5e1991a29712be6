// A sequence of PNG files named by a %d pattern (frame_%04d.png), numbered
// from 0 or from 1, in order until the first number that has no file. Each
// file is read by libpng as 8-bit RGB (an alpha channel is composed on
// black) and converted to 4:2:0 by libyuv, with the BT.601 studio-range
// matrix that the decoder's colour step inverts.
#include <png.h>

#include <libyuv/convert.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/common/FileNamePattern.h"
#include "tools/qvenc/PictureSource.h"

namespace qv {
namespace {

bool Exists(const std::string& path) {
    std::error_code code;
    return std::filesystem::is_regular_file(path, code);
}

std::string SizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

class PngSequence : public PictureSource {
public:
    bool Open(const InputSpec& input_spec, std::string* error) {
        if (!pattern_.Parse(input_spec.path, error))
            return false;
        next_ = Exists(pattern_.Format(0)) ? 0 : 1;
        if (!Exists(pattern_.Format(next_))) {
            *error = "no file '" + pattern_.Format(0) + "' or '" + pattern_.Format(1) +
                     "' to start the sequence '" + input_spec.path + "'";
            return false;
        }
        for (uint32_t n = next_; Exists(pattern_.Format(n)) && total_ < UINT32_MAX; ++n)
            ++total_;
        info_.rate = input_spec.rate != 0 ? input_spec.rate : 30;
        info_.scale = input_spec.scale != 0 ? input_spec.scale : 1;
        std::vector<uint8_t> rgb;
        if (!Load(pattern_.Format(next_), &rgb, true)) {
            *error = error_;
            return false;
        }
        return true;
    }

    Y4mStatus Read(YuvPicture* picture) override {
        std::string path = pattern_.Format(next_);
        if (!Exists(path))
            return Y4mStatus::kEnd;
        if (!Load(path, &rgb_, false))
            return Y4mStatus::kError;
        ++next_;
        picture->Allocate(info_.width, info_.height);
        libyuv::RAWToI420(rgb_.data(), 3 * info_.width, picture->y.data(), info_.width,
                          picture->u.data(), picture->chroma_width(), picture->v.data(),
                          picture->chroma_width(), info_.width, info_.height);
        return Y4mStatus::kOk;
    }

private:
    // Reads `path` as RGB into *rgb; the first file sets the size, every
    // other must have it.
    bool Load(const std::string& path, std::vector<uint8_t>* rgb, bool first) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return Fail("cannot read '" + path + "': " + image.message);
        int width = static_cast<int>(image.width);
        int height = static_cast<int>(image.height);
        if (first) {
            if (width > kY4mMaxDimension || height > kY4mMaxDimension) {
                png_image_free(&image);
                return Fail("'" + path + "' is " + SizeText(width, height) +
                            ", above the largest picture, " + SizeText(kY4mMaxDimension, kY4mMaxDimension));
            }
            info_.width = width;
            info_.height = height;
        } else if (width != info_.width || height != info_.height) {
            png_image_free(&image);
            return Fail("'" + path + "' is " + SizeText(width, height) +
                        " where the sequence's pictures are " +
                        SizeText(info_.width, info_.height));
        }
        image.format = PNG_FORMAT_RGB;
        rgb->resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr))
            return Fail("cannot read '" + path + "': " + image.message);
        return true;
    }

    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }

    FileNamePattern pattern_;
    uint32_t next_ = 0;
    std::vector<uint8_t> rgb_;
};

}  // namespace

std::unique_ptr<PictureSource> OpenPngSequence(const InputSpec& input_spec, std::string* error) {
    auto source = std::make_unique<PngSequence>();
    if (!source->Open(input_spec, error))
        return nullptr;
    return source;
}

}  // namespace qv
