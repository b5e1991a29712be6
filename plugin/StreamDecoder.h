// The decoding side of the GStreamer decoder, free of GStreamer: one
// decompress context fed whole frames through the stream rule (a frame of
// another size gets a context of its size), and the current picture handed
// out as I420 rows or BGRA. A frame that fails can be concealed on request.
#pragma once

#include <cstdint>

#include "framework/IAllocator.h"
#include "plugin/StreamContext.h"

namespace qvgst {

// One plane of a caller's picture buffer: first visible sample and stride.
struct PlaneDestination {
    uint8_t* data;
    int stride;
};

class StreamDecoder {
public:
    StreamDecoder() = default;
    ~StreamDecoder() { Close(); }
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Makes the allocator and a first context. False when either fails.
    bool Open();
    void Close();

    // Decodes one whole frame (picture header first) into the current
    // picture. 0, the decoder's code or kStreamOpenFailed; `frame` gets what
    // the header says even when decoding fails.
    int Decode(uint8_t* data, unsigned size, StreamFrame_t* frame);
    // After a Decode that failed: makes a picture stand in for the frame
    // (the macroblocks decoded before the damage and the reference picture
    // in the rest, or the previous picture when the frame failed before its
    // macroblocks). False when there is no picture to show.
    bool Conceal();

    // Size of the current picture; 0 x 0 before the first decoded frame.
    int width() const;
    int height() const;
    // Copies the current picture's visible Y, U and V rows.
    void CopyI420(const PlaneDestination planes[3]) const;
    // Converts the current picture into 32-bit BGRA rows (alpha 255).
    void ConvertToBgra(uint8_t* pixels, int row_bytes) const;

private:
    bool HasPicture() const;

    IAllocator* allocator_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace qvgst
