/*
 * Encodes pictures to JPEGs in memory and decodes them back to planes, through function pointers
 * looked up in a private copy of the library. Load has to succeed before the other calls, as it
 * binds the pointers, creates both handles and sizes the plane buffers from the clip's first
 * picture. Each decode overwrites those buffers and Psnr reads the luma from them, so the pictures
 * must share one size.
 */
#include "bench/peers/JpegPeer.h"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kNoSimd = "JSIMD_FORCENONE";

// Sets JSIMD_FORCENONE for the scope's life (or clears it) and puts back
// what the user had.
class NoSimdVariable {
public:
    explicit NoSimdVariable(bool set) {
        const char* old = std::getenv(kNoSimd);
        // Keeps a variable set to an empty string apart from an unset one, so the destructor can
        // restore either state.
        had_ = old != nullptr;
        // The text is copied because the pointer from getenv may go stale once setenv or unsetenv
        // runs.
        if (had_)
            old_ = old;
        if (set)
            setenv(kNoSimd, "1", 1);
        else
            unsetenv(kNoSimd);
    }
    ~NoSimdVariable() {
        if (had_)
            setenv(kNoSimd, old_.c_str(), 1);
        else
            unsetenv(kNoSimd);
    }

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace

size_t TotalBytes(const JpegSet& jpegs) {
    size_t bytes = 0;
    for (const std::vector<unsigned char>& jpeg : jpegs)
        bytes += jpeg.size();
    return bytes;
}

JpegPeer::~JpegPeer() {
    // Handles are created only after Bind has succeeded, so a handle that is not null implies that
    // destroy_ is bound.
    if (compressor_ != nullptr)
        destroy_(compressor_);
    if (decompressor_ != nullptr)
        destroy_(decompressor_);
}

// Looks up all six symbols before testing them; if several are missing, the copy's error names the
// last one.
bool JpegPeer::Bind() {
    init_compress_ = copy_.Symbol<decltype(&tjInitCompress)>("tjInitCompress");
    init_decompress_ = copy_.Symbol<decltype(&tjInitDecompress)>("tjInitDecompress");
    compress_ = copy_.Symbol<decltype(&tjCompressFromYUVPlanes)>("tjCompressFromYUVPlanes");
    decompress_ = copy_.Symbol<decltype(&tjDecompressToYUVPlanes)>("tjDecompressToYUVPlanes");
    free_ = copy_.Symbol<decltype(&tjFree)>("tjFree");
    destroy_ = copy_.Symbol<decltype(&tjDestroy)>("tjDestroy");
    return init_compress_ && init_decompress_ && compress_ && decompress_ && free_ && destroy_;
}

bool JpegPeer::Load(bool simd, const Clip& clip) {
    // The variable must be in the environment the copy's C library starts
    // with (taken at load) and when the first call asks for SIMD.
    NoSimdVariable variable(!simd);
    if (!copy_.Load("libturbojpeg.so.0") || !Bind()) {
        error_ = copy_.error();
        return false;
    }
    compressor_ = init_compress_();
    decompressor_ = init_decompress_();
    width_ = clip[0].width;
    height_ = clip[0].height;
    y_.resize(clip[0].y.size());
    u_.resize(clip[0].u.size());
    v_.resize(clip[0].v.size());
    const Clip first(clip.begin(), clip.begin() + 1);
    const bool ok = compressor_ && decompressor_ && DecodePass(Encode(first, 75)) == 0;
    if (!ok)
        error_ = "libturbojpeg: the first picture does not encode and decode";
    return ok;
}

JpegSet JpegPeer::Encode(const Clip& clip, int quality) {
    JpegSet jpegs;
    for (const qv::YuvPicture& picture : clip) {
        const unsigned char* planes[3] = {picture.y.data(), picture.u.data(), picture.v.data()};
        // With a null buffer and no flags the library allocates the output itself. The null
        // strides argument means that plane rows are packed, without padding.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        if (compress_(compressor_, planes, picture.width, nullptr, picture.height, TJSAMP_420,
                      &buffer, &size, quality, 0) == 0)
            jpegs.emplace_back(buffer, buffer + size);
        // The memory comes from the copy's own C library, so it must go back through the copy's
        // tjFree and not the program's free.
        free_(buffer);
    }
    return jpegs;
}

int JpegPeer::QualityForSize(const Clip& clip, size_t bytes) {
    // Size grows with quality: bisect, then take the nearer of the two ends.
    int low = 1, high = 100;
    // Each step encodes the whole clip, six or seven times in all. If quality 50 gives too few
    // bytes, low becomes 50 and 75 is tried next.
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (TotalBytes(Encode(clip, mid)) < bytes ? low : high) = mid;
    }
    const auto distance = [&](int q) {
        // As a double, the size can be subtracted either way without unsigned wrap-around.
        const double size = static_cast<double>(TotalBytes(Encode(clip, q)));
        return size > bytes ? size - bytes : bytes - size;
    };
    // A tie goes to the lower quality. For a target of 1000 bytes, ends of 940 and 1080 are 60 and
    // 80 away, so low wins.
    return distance(low) <= distance(high) ? low : high;
}

double JpegPeer::Psnr(const JpegSet& jpegs, const Clip& clip) {
    LumaError error(clip);
    for (size_t i = 0; i < jpegs.size(); ++i) {
        // Decodes one JPEG at a time, since the next would overwrite y_ before it is compared. A
        // failure makes the whole result 0.
        if (DecodePass(JpegSet(jpegs.begin() + i, jpegs.begin() + i + 1)) != 0)
            return 0;
        error.Add(i, y_.data(), width_);
    }
    return error.Psnr();
}

int JpegPeer::DecodePass(const JpegSet& jpegs) {
    int failures = 0;
    for (const std::vector<unsigned char>& jpeg : jpegs) {
        unsigned char* planes[3] = {y_.data(), u_.data(), v_.data()};
        // The comparison turns any error code into 1, so the sum counts failed JPEGs, and the pass
        // goes on after a failure.
        failures += decompress_(decompressor_, jpeg.data(), jpeg.size(), planes, width_, nullptr,
                                height_, 0) != 0;
    }
    return failures;
}
