// The decompress context: one decoder and one colour converter behind plain
// functions on an opaque handle, plus the record of the current picture.
#pragma once

#include "color/BgraImage.h"
#include "color/DecompressContextRecord.h"
#include "framework/IAllocator.h"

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
