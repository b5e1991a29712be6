// The decompress context: one decoder and one colour converter behind plain
// functions on an opaque handle. Its record is for this layer and the colour
// layer alone; everything else asks the functions here (DecompressGetPicture
// above all) or the colour layer's ColorContext.h.
#pragma once

#include <cstdint>

#include "color/BgraImage.h"
#include "framework/IAllocator.h"

struct DecodeInstance_t;

struct DecompressSettings_t {
    int32_t size;  // must be 8
    int32_t deblocking_method;
};

constexpr int kSettingsBadSize = 16;

// New context for width x height, or null; everything comes from allocator.
void* DecompressOpen(int width, int height, IAllocator* allocator);
// Releases the context and all it owns; null is accepted. Returns 0.
int DecompressClose(void* context);
// Decodes one frame (picture header first) and makes it current; with a
// non-null image also writes it as BGRA. 0 or the decoder's code.
int DecompressFrame(void* context, unsigned char* data, unsigned len, QVImage_t* image);
int DecompressGetFrameAttributes(void* context, unsigned char* data, unsigned len,
                                 unsigned* type, unsigned* width, unsigned* height);
int DecompressSetSettings(void* context, DecompressSettings_t* settings);
int DecompressGetSettings(void* context, DecompressSettings_t* settings);
// Attaches source's current luma plane as this context's alpha plane.
int DecompressSetAlpha(void* context, void* source);

// After a DecompressFrame that failed: makes a picture stand in for the
// frame. A frame that failed after its header keeps the macroblocks decoded
// before the damage and takes the reference picture's samples in the rest
// (*kept = the macroblocks kept); one that failed before its macroblocks
// leaves the previous picture current (*kept = -1). The picture is then
// current and, with an image, written to it as BGRA. 0, or 1 when there is
// no picture to show (nothing decoded yet). The plug-in never calls it, so
// what a host sees of a damaged stream is unchanged; qvdec --conceal and the
// GStreamer decoder's "conceal" property do, when asked.
int DecompressConcealFrame(void* context, QVImage_t* image, int* kept);

// The current picture as the context hands it out to programs, which read it
// here rather than in the context's record.
struct DecompressPicture_t {
    const unsigned char* planes[3];  // first visible Y, U and V samples
    int32_t strides[3];              // bytes from one row to the next: Y, U, V
    int32_t width;                   // the context's picture size
    int32_t height;
    int32_t type;  // picture type of the frame shown (0 intra .. 3 empty)
};

// 0 with *picture describing the current picture, or 1 when there is none
// yet (or no context): planes null, strides and size 0, type -1.
int DecompressGetPicture(const void* context, DecompressPicture_t* picture);

// The context's decoder instance, for the tests that look inside it (which
// buffer a picture lands in, the kernel tables each CPU level chose);
// programs have DecompressGetPicture.
DecodeInstance_t* DecompressDecoder(void* context);
