// One PNG file per decoded (or concealed) frame, named from a %d pattern by
// the frame's number in the stream; each is written under a temporary name
// and renamed when complete. The plain BGRA output is opaque, so the files are
// 8-bit RGB: libpng reorders the bytes and drops the alpha byte.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/OutputFile.h"
#include "tools/qvdec/FileNamePattern.h"
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

// libpng reports errors by calling this and expects it not to return.
void PngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects with destructors: a longjmp out of libpng must
// not skip any.
bool EncodePng(std::FILE* file, const Picture& picture, png_bytep* rows, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, PngError, PngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Decoding speed matters more here than the last per cent of file size.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

class PngMuxer : public Muxer {
public:
    bool Open(const std::string& path, const StreamInfo& info) override {
        if (path == "-")
            return Fail("png output writes one file per frame and needs a file name pattern");
        input_ = info.input;
        return pattern_.Parse(path, &error_) && qv::MakeParentDirectories(path, &error_);
    }

    bool Write(const DecodedFrame& frame) override {
        const Picture& picture = frame.bgra;
        if (picture.plane[0] == nullptr)
            return true;
        std::string path = pattern_.Format(frame.info.index);
        if (picture.width <= 0 || picture.height <= 0)
            return Fail("frame " + std::to_string(frame.info.index) +
                        ": a picture of size 0 cannot be written as PNG");
        rows_.resize(static_cast<size_t>(picture.height));
        for (int r = 0; r < picture.height; ++r)
            rows_[static_cast<size_t>(r)] = const_cast<png_bytep>(picture.plane[0] + r * picture.stride[0]);
        qv::OutputFile file;
        if (!file.Open(path, input_))
            return Fail(file.error());
        std::string why;
        if (!EncodePng(file.file(), picture, rows_.data(), &why))
            return Fail("cannot write '" + path + "': " + (why.empty() ? "libpng failed" : why));
        return file.Commit() || Fail(file.error());
    }

    bool Close(bool) override { return true; }

private:
    FileNamePattern pattern_;
    qv::FileId input_;
    std::vector<png_bytep> rows_;
};

}  // namespace

std::unique_ptr<Muxer> CreatePngMuxer() { return std::make_unique<PngMuxer>(); }
bool PngAvailable() { return true; }

}  // namespace qvdec
