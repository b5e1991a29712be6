// The current picture of a decompress context, for programs above this layer
// that read its planes (they never read the context's record).
#pragma once

#include <cstdint>

struct CurrentPicture_t {
    const unsigned char* y;  // first visible samples
    const unsigned char* u;
    const unsigned char* v;
    int32_t width;
    int32_t height;
    int32_t luma_stride;
    int32_t chroma_stride;
};

// 0 with *picture filled, or 1 when there is no picture yet (or no context);
// the planes stay valid until the next decode or the close.
int GetCurrentPicture(const void* context, CurrentPicture_t* picture);
