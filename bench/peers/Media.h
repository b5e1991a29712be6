// What the peers benchmark reads: the source clip, streams of our format
// (IVF) and of the peers (MPEG-2 elementary streams), and the two figures a
// stream is matched by: bits per pixel and luma PSNR against the clip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/FileBytes.h"
#include "formats/Y4m.h"

using Clip = std::vector<qv::YuvPicture>;

bool LoadClip(const std::string& path, Clip* clip);
// The frames of an IVF file, and its picture size.
bool LoadIvfFrames(const std::string& path, std::vector<std::vector<uint8_t>>* frames, int* width,
                   int* height);

// Squared luma error summed over pictures, against the clip.
class LumaError {
public:
    explicit LumaError(const Clip& clip) : clip_(clip) {}
    // Adds picture `index` (width x height of the clip, rows `stride` apart).
    void Add(size_t index, const uint8_t* y, ptrdiff_t stride);
    size_t pictures() const { return pictures_; }
    // PSNR of the summed error (peak 255), over the pictures added.
    double Psnr() const;

private:
    const Clip& clip_;
    double sse_ = 0;
    size_t pictures_ = 0;
};

double BitsPerPixel(size_t bytes, size_t pictures, int width, int height);
