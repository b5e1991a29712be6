/*
 * Decodes a stream's frames through one context and gives access to the picture decoded last. Open
 * comes first; it keeps only a pointer to the frames, so they must outlive every later pass.
 * DecodePass and Psnr both move the context's current picture on, and BgraStep and the plane
 * accessors work on whichever picture was left there.
 */
#include "bench/peers/OurDecoder.h"

#include "color/DecompressContextRecord.h"
#include "framework/CFAllocatorImpl.h"
#include "framework/CpuFeatures.h"
#include "plugin/DecompressDispatch.h"

namespace {

const DecompressContext_t* Record(void* context) {
    return static_cast<const DecompressContext_t*>(context);
}

}  // namespace

OurDecoder::~OurDecoder() {
    // The context goes before the allocator it was opened with.
    DecompressClose(context_);
    if (allocator_ != nullptr)
        CFAllocator_FreeComponentSingleton(allocator_);
}

bool OurDecoder::Open(const std::vector<std::vector<uint8_t>>* frames, int width, int height,
                      unsigned cpu_flags) {
    frames_ = frames;
    width_ = width;
    height_ = height;
    CFAllocator_CreateComponentSingleton(&allocator_);
    // The mask is shared by the process, so the old value is saved and put back right after the
    // context opens.
    const unsigned mask = GetCpuFeatureMask();
    SetCpuFeatureMask(cpu_flags);
    context_ = DecompressOpen(width, height, allocator_);
    SetCpuFeatureMask(mask);
    pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
    // Holds a raw pointer into pixels_, so it is set after the assign, and pixels_ must not be
    // resized later.
    image_ = QVImage_t{kImageFormatBGRA, width, height, 0, 4 * width, pixels_.data()};
    // A full trial pass makes Open fail if any frame does not decode; the null test before it
    // keeps that pass from running without a context.
    return context_ != nullptr && DecodePass(false) == 0;
}

int OurDecoder::DecodePass(bool bgra) {
    int failures = 0;
    for (const std::vector<uint8_t>& frame : *frames_)
        failures += DecompressFrame(context_, const_cast<uint8_t*>(frame.data()),
                                    static_cast<unsigned>(frame.size()),
                                    bgra ? &image_ : nullptr) != 0;
    return failures;
}

void OurDecoder::BgraStep() { CreateBGRAFromYUV(context_, &image_); }

double OurDecoder::Psnr(const Clip& clip) {
    LumaError error(clip);
    for (size_t i = 0; i < frames_->size(); ++i) {
        const std::vector<uint8_t>& frame = (*frames_)[i];
        // No BGRA output is requested, as only luma is compared; one failed frame makes the result
        // 0.
        if (DecompressFrame(context_, const_cast<uint8_t*>(frame.data()),
                            static_cast<unsigned>(frame.size()), nullptr) != 0)
            return 0;
        error.Add(i, y(), luma_stride());
    }
    return error.Psnr();
}

// The accessors dereference the context unchecked, so they need a successful Open.
const uint8_t* OurDecoder::y() const { return Record(context_)->planes->y_plane; }
const uint8_t* OurDecoder::u() const { return Record(context_)->planes->u_plane; }
const uint8_t* OurDecoder::v() const { return Record(context_)->planes->v_plane; }
int OurDecoder::luma_stride() const { return Record(context_)->luma_stride; }
int OurDecoder::chroma_stride() const { return Record(context_)->chroma_stride; }
