// Whole-picture output into a caller's 32-bit BGRA image, opaque or limited
// by an attached alpha plane.
#pragma once

#include <cstdint>

#include "color/ColorConverter.h"

struct QVImage_t {
    uint32_t format;  // only 3 (32-bit BGRA) is accepted
    int32_t width;
    int32_t height;
    uint32_t bottom_up;  // nonzero: picture row 0 is the last buffer row
    int32_t row_bytes;
    uint8_t* pixels;
};

constexpr uint32_t kImageFormatBGRA = 3;
constexpr int kImageBadFormat = 50;

// 0, or 50 when the image's format is not 3. Writes nothing before the first
// decoded picture or for a null image.
int CreateBGRAFromYUV(void* context, QVImage_t* image);

void ConvertCharYUV12ToBGRA(const ColorConverter_t* converter, int width, int height,
                            int luma_stride, int chroma_stride, const unsigned char* y,
                            const unsigned char* u, const unsigned char* v, QVImage_t* image,
                            long extra);
void ConvertCharYUV12AToBGRA(const ColorConverter_t* converter, int width, int height,
                             int luma_stride, int chroma_stride, int alpha_stride,
                             const unsigned char* y, const unsigned char* u,
                             const unsigned char* v, const unsigned char* alpha,
                             QVImage_t* image, long extra);
