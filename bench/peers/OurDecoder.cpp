/*
 * Decodes a borrowed list of frames over and over with one decoder that keeps its state between
 * passes. Open must come first: it stores the frame pointer, sizes the BGRA buffer and runs one
 * pass. BgraStep and the plane accessors then read whatever picture the decoder holds last. The
 * caller's frames must outlive this object.
 */
#include "bench/peers/OurDecoder.h"

#include "framework/CpuFeatures.h"

bool OurDecoder::Open(const std::vector<std::vector<uint8_t>>* frames, int width, int height,
                      unsigned cpu_flags) {
    frames_ = frames;
    width_ = width;
    height_ = height;
    const unsigned mask = GetCpuFeatureMask();
    SetCpuFeatureMask(cpu_flags);
    const bool opened = decoder_.Open(width, height);
    // Restored even when opening failed, so the level chosen here does not leak into later users
    // of the mask.
    SetCpuFeatureMask(mask);
    pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
    // Points into pixels_, so that vector must not be reallocated without rebuilding image_.
    image_ = QVImage_t{kImageFormatBGRA, width, height, 0, 4 * width, pixels_.data()};
    return opened && DecodePass(false) == 0;
}

int OurDecoder::DecodePass(bool bgra) {
    int failures = 0;
    // A failed frame adds one and the pass goes on to the next.
    for (const std::vector<uint8_t>& frame : *frames_)
        failures += decoder_.DecodeFrame(const_cast<uint8_t*>(frame.data()),
                                         static_cast<unsigned>(frame.size()),
                                         bgra ? &image_ : nullptr) != 0;
    return failures;
}

void OurDecoder::BgraStep() { decoder_.ConvertToBgra(pixels_.data(), 4 * width_); }

double OurDecoder::Psnr(const Clip& clip) {
    LumaError error(clip);
    for (size_t i = 0; i < frames_->size(); ++i) {
        const std::vector<uint8_t>& frame = (*frames_)[i];
        // One failed frame makes the whole result 0, unlike DecodePass, which counts on.
        if (decoder_.DecodeFrame(const_cast<uint8_t*>(frame.data()),
                                 static_cast<unsigned>(frame.size())) != 0)
            return 0;
        error.Add(i, y(), luma_stride());
    }
    return error.Psnr();
}

const uint8_t* OurDecoder::y() const { return decoder_.Picture().planes[0]; }
const uint8_t* OurDecoder::u() const { return decoder_.Picture().planes[1]; }
const uint8_t* OurDecoder::v() const { return decoder_.Picture().planes[2]; }
int OurDecoder::luma_stride() const { return decoder_.Picture().strides[0]; }
int OurDecoder::chroma_stride() const { return decoder_.Picture().strides[1]; }
