// A stream's frames through one decompress context that follows the stream's
// picture size: the course the decoder adapter takes for the host, kept here
// once for every program that decodes a stream the way the adapter does.
//
// The caller holds the context (null when it has none) and the allocator;
// DecompressStreamFrame replaces the context when a frame of another size
// arrives and opens one when there is none. Nothing is allocated except
// those opens.
#pragma once

#include "color/BgraImage.h"
#include "framework/IAllocator.h"

// The size of the context a stream starts with before its first frame is
// known (the adapter opens it when it is made, so that its queries have a
// reader to parse headers with).
constexpr int kFirstContextWidth = 128;
constexpr int kFirstContextHeight = 96;

// Results of DecompressStreamFrame beside the decoder's own codes.
enum : int {
    kStreamOpenFailed = 1,        // no context could be opened at the frame's size
    kStreamImageSizeDiffers = 2,  // the image is not of the frame's size: nothing decoded
    kStreamImageRowsShort = 3,    // rows shorter than 4 x the image's width: nothing decoded
};

// What a frame's picture header says; all 0 when it cannot be read.
struct StreamFrame_t {
    unsigned type;
    unsigned width;
    unsigned height;
};

// A context of the first size, or null.
void* OpenFirstContext(IAllocator* allocator);

// Parses the frame's header with the context's reader, or with a reader of
// its own when the context is null. 0 or the parse's code; *frame is filled
// either way.
int ReadStreamFrame(void* context, unsigned char* data, unsigned len, StreamFrame_t* frame);

// Decodes one frame (picture header first) and makes it current, following
// the stream's size:
//   - without a context, one is opened at the frame's size first (a header
//     that cannot be parsed gives the parse's code and opens nothing);
//   - with an image, the image must have the frame's size, otherwise the
//     result is kStreamImageSizeDiffers and nothing is decoded (also when,
//     without a context, none could be opened or the header not be parsed);
//     an image of the frame's size whose row_bytes is below 4 x its width
//     (zero and bottom-up pitches included) gives kStreamImageRowsShort and
//     nothing is decoded;
//   - a frame of another size than the context's closes it, opens one of the
//     frame's size and decodes the frame again.
// A context that cannot be opened leaves *context null and gives
// kStreamOpenFailed: the next frame opens one at its own size. A context the
// course opens starts with the decoder's default settings, and its reader
// has parsed nothing before the decode, so nothing a header-only parse left
// pending elsewhere reaches it.
// *frame receives the frame's header; the result is 0, the decoder's code or
// one of the three above.
int DecompressStreamFrame(void** context, IAllocator* allocator, unsigned char* data, unsigned len,
                          QVImage_t* image, StreamFrame_t* frame);
