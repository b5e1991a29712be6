// The decompress context record. The context and its functions belong to
// plugin/DecompressDispatch; the record has a header of its own because the
// converters of this layer read the current picture from it.
#pragma once

#include <cstdint>

#include "color/ColorDsp.h"

struct ColorConverter_t;

// Where the current picture lies: first visible samples, or null before the
// first decoded picture. The planes belong to the decoder, not the context.
struct FramePlanes_t {
    unsigned char* y_plane;
    unsigned char* u_plane;
    unsigned char* v_plane;
    unsigned char* alpha_plane;
};

struct DecompressContext_t {
    void* decoder;  // DecodeInstance_t, owned
    ColorConverter_t* converter;  // owned
    int32_t width;
    int32_t height;
    FramePlanes_t* planes;  // owned
    int32_t luma_stride;    // 0 until the first successful decode
    int32_t chroma_stride;  // 0 until the first successful decode
    int32_t alpha_stride;   // 0 unless an alpha source was attached
    // Colour kernels chosen for the CPU level when the context opened; a
    // context filled by hand fills them with ColorDspInit.
    ColorDsp_t color_dsp;
};
