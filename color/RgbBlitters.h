// Runs of pixels and single pixels of the current picture as 32-bit RGB or
// one of three 16-bit layouts.
#pragma once

#include <cstdint>

#include "color/ColorConverter.h"
#include "color/ColorDsp.h"

enum EPixelFormat {
    ePixelFormatRGB555 = 4,
    ePixelFormatRGB565 = 5,
    ePixelFormatARGB4444 = 6,
};

// All four return 0. The caller keeps every pixel inside the picture.
int BlitYUVto32(void* context, long col, long row, int count, uint32_t* out);
int BlitYUVto32Single(void* context, long col, long row, uint32_t* out);
int BlitYUVto16(void* context, long col, long row, int count, uint16_t* out, EPixelFormat format);
int BlitYUVto16Single(void* context, long col, long row, uint16_t* out, EPixelFormat format);

void ConvertCharYUV12ToRGBASpan(ColorConverter_t* converter, int width, int height,
                                int luma_stride, int chroma_stride, unsigned char* y,
                                unsigned char* u, unsigned char* v, uint32_t* out, int count,
                                long col, long row);
void ConvertCharYUV12ToRGB16Single(const ColorConverter_t* converter, int width, int height,
                                   int luma_stride, int chroma_stride, const unsigned char* y,
                                   const unsigned char* u, const unsigned char* v,
                                   uint16_t* out, long col, long row, EPixelFormat format);

// The mask-and-shift steps of a 16-bit layout (RGB555 for any other value).
Rgb16Layout_t Rgb16LayoutFor(EPixelFormat format);
