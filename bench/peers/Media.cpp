/*
 * Turns files into pictures or frames in memory and measures decoded output against them. Both
 * loaders append to the caller's vector and succeed only if it ends up non-empty. LumaError then
 * sums squared error picture by picture, and Psnr turns the running total into one figure.
 */
#include "bench/peers/Media.h"

#include <cmath>
#include <memory>

#include "formats/Ivf.h"

bool LoadClip(const std::string& path, Clip* clip) {
    qv::Y4mReader reader;
    std::vector<uint8_t> bytes;
    if (!LoadFile(path, &bytes) || !reader.Open(std::make_unique<qv::MemorySource>(bytes)))
        return false;
    qv::YuvPicture picture;
    // Any status but kOk ends the loop; pictures read before it are kept.
    while (reader.ReadFrame(&picture) == qv::Y4mStatus::kOk)
        clip->push_back(picture);
    return !clip->empty();
}

bool LoadIvfFrames(const std::string& path, std::vector<std::vector<uint8_t>>* frames, int* width,
                   int* height) {
    qv::IvfReader reader;
    std::vector<uint8_t> bytes;
    if (!LoadFile(path, &bytes) || !reader.Open(std::make_unique<qv::MemorySource>(bytes)))
        return false;
    *width = reader.header().width;
    *height = reader.header().height;
    std::vector<uint8_t> frame;
    uint64_t timestamp = 0;
    while (reader.ReadFrame(&frame, &timestamp) == qv::IvfStatus::kOk)
        frames->push_back(frame);
    return !frames->empty();
}

void LumaError::Add(size_t index, const uint8_t* y, ptrdiff_t stride) {
    // The index wraps, so a stream may outrun the clip: with 10 pictures, index 12 is compared
    // with picture 2. The clip must not be empty.
    const qv::YuvPicture& source = clip_[index % clip_.size()];
    for (int row = 0; row < source.height; ++row)
        for (int col = 0; col < source.width; ++col) {
            const int d = y[row * stride + col] - source.y[row * source.width + col];
            sse_ += d * d;
        }
    ++pictures_;
}

double LumaError::Psnr() const {
    if (pictures_ == 0 || clip_.empty())
        return 0;
    const double samples = static_cast<double>(pictures_) * clip_[0].width * clip_[0].height;
    const double mse = sse_ / samples;
    // Zero error would divide by zero, so identical pictures report 99. An mse of 1 gives about
    // 48.13.
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

double BitsPerPixel(size_t bytes, size_t pictures, int width, int height) {
    return 8.0 * static_cast<double>(bytes) / (static_cast<double>(pictures) * width * height);
}
