// Our side of the comparison: a stream's frames through the core's stream
// decoder, its context opened at a chosen kernel level (the CPU feature mask
// is set only while it opens), and the BGRA step on its current picture.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/peers/Media.h"
#include "color/BgraImage.h"
#include "plugin/StreamDecoder.h"

class OurDecoder {
public:
    OurDecoder() = default;
    OurDecoder(const OurDecoder&) = delete;
    OurDecoder& operator=(const OurDecoder&) = delete;

    // A context for the stream's size with the kernels of `cpu_flags`.
    bool Open(const std::vector<std::vector<uint8_t>>* frames, int width, int height,
              unsigned cpu_flags);
    // Decodes every frame once; with `bgra` also writes each as BGRA.
    // The number of frames that failed.
    int DecodePass(bool bgra);
    // The current picture as BGRA once more.
    void BgraStep();
    // Luma PSNR of one decoding pass against the clip.
    double Psnr(const Clip& clip);

    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* y() const;
    const uint8_t* u() const;
    const uint8_t* v() const;
    int luma_stride() const;
    int chroma_stride() const;
    uint8_t* bgra() { return pixels_.data(); }

private:
    const std::vector<std::vector<uint8_t>>* frames_ = nullptr;
    StreamDecoder decoder_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    QVImage_t image_{};
};
