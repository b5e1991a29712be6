// The colour layer's door into a decompress context: a context of this layer
// alone (converter and kernels, no decoder) on a picture its caller lays out
// by hand, for the colour layer's tests and benchmark; and what any context
// holds for this layer's outputs, read without the context's record.
#pragma once

#include <cstdint>

#include "framework/IAllocator.h"

struct ColorConverter_t;
struct ColorDsp_t;

// The picture a context's outputs (CreateBGRAFromYUV, the blitters) read.
struct ContextPicture_t {
    unsigned char* planes[4];  // first visible Y, U, V, alpha samples; Y
                               // null: no picture, alpha null: opaque
    int32_t luma_stride;
    int32_t chroma_stride;
    int32_t alpha_stride;
    int32_t width;
    int32_t height;
    // False: the context has no planes block at all, which the outputs take
    // as no picture (the planes are then null and the strides 0 here).
    bool planes_block;
};

// A context without a decoder and without a picture: a converter, a planes
// block and the colour kernels of the CPU mask now. Null when an allocation
// fails; every byte comes from allocator.
void* OpenColorContext(IAllocator* allocator);
// Releases a context from OpenColorContext; null is accepted.
void CloseColorContext(void* context);
// Makes picture the one a context from OpenColorContext shows.
void SetContextPicture(void* context, const ContextPicture_t& picture);

// Of any decompress context: its picture as above, its converter and the
// colour kernels its open chose.
ContextPicture_t ContextPictureOf(const void* context);
ColorConverter_t* ContextColorConverter(const void* context);
const ColorDsp_t* ContextColorDsp(const void* context);
