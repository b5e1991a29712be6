// One stream decoder for every program that decodes a stream outside a host:
// a decompress context behind an object, fed whole frames through the
// adapter's stream rule (a frame of another size gets a context of its
// size), or frame by frame on the context as it stands, with the current
// picture handed out as planes, as I420 rows or as BGRA. A frame that fails
// can be concealed on request.
#pragma once

#include <cstdint>

#include "color/BgraImage.h"
#include "framework/IAllocator.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

// One plane of a caller's picture buffer: first visible sample and stride.
struct PlaneDestination_t {
    uint8_t* data;
    int stride;
};

class StreamDecoder {
public:
    StreamDecoder() = default;
    ~StreamDecoder() { Close(); }
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Makes the process's default allocator (released by Close) and a
    // context of width x height, by default the adapter's first size. False
    // when either fails; with the allocator made (ready()), Decode still
    // works: the stream rule opens a context at the first frame's size.
    bool Open(int width = kFirstContextWidth, int height = kFirstContextHeight);
    // The same on the caller's allocator, which outlives the decoder.
    bool Open(IAllocator* allocator, int width, int height);
    // True from an Open that had an allocator to the Close.
    bool ready() const { return allocator_ != nullptr; }
    // Closes the context, and the allocator when Open made it.
    void Close();

    // Decodes one whole frame (picture header first) by the stream rule
    // (DecompressStreamFrame): 0, the decoder's code, kStreamOpenFailed or,
    // with an image not of the frame's size, kStreamImageSizeDiffers.
    // `frame` gets what the header says even when decoding fails.
    int Decode(uint8_t* data, unsigned size, StreamFrame_t* frame, QVImage_t* image = nullptr);
    // Decodes one frame on the context as it stands (DecompressFrame): a
    // frame of another size is refused with kDecodeSizeChange. 0, the
    // decoder's code, or kStreamOpenFailed when there is no context.
    int DecodeFrame(uint8_t* data, unsigned size, QVImage_t* image = nullptr);
    // After a decode that failed: makes a picture stand in for the frame
    // (the macroblocks decoded before the damage and the reference picture
    // in the rest, or the previous picture when the frame failed before its
    // macroblocks); *kept, when given, gets the macroblocks kept or -1.
    // False when there is no picture to show.
    bool Conceal(int* kept = nullptr);

    // The current picture; planes null and size 0 x 0 before the first.
    DecompressPicture_t Picture() const;
    int width() const { return Picture().width; }
    int height() const { return Picture().height; }
    // Copies the current picture's visible Y, U and V rows.
    void CopyI420(const PlaneDestination_t planes[3]) const;
    // Converts the current picture into 32-bit BGRA rows (alpha 255).
    void ConvertToBgra(uint8_t* pixels, int row_bytes) const;

    // The context, for the calls beyond decoding (attributes, settings,
    // alpha); null when none is open.
    void* context() const { return context_; }

private:
    IAllocator* allocator_ = nullptr;
    bool owns_allocator_ = false;
    void* context_ = nullptr;
};
