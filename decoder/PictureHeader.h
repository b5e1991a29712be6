// The picture layer: start code, version and the picture header proper.
#pragma once

#include <cstdint>

#include "decoder/QVBitStream.h"

struct Picture_t {
    uint8_t temporal_ref;
    int32_t width;
    int32_t height;
    int32_t padded_width;
    int32_t padded_height;
    int32_t picture_type;  // 0 intra, 1 inter, 2 disposable inter, 3 no macroblocks
    int32_t deblocking_flag;
    int32_t quant;
    int32_t version;
};

enum : int32_t {
    kPictureIntra = 0,
    kPictureInter = 1,
    kPictureDisposable = 2,
    kPictureEmpty = 3,
};

// Parses temporal reference through the extra-information bytes at the
// reader's position. 0, or 12 for the reserved size code 7; truncation is
// left in the reader's error.
int GetPictureHeader(fifo_t* fifo, Picture_t* picture);

// Zeroes *picture, points the reader at the frame and parses start code,
// version and header: steps shared by the frame decode and GetFrameAttributes.
// 0 or 12.
int ParseFrameStart(fifo_t* fifo, unsigned char* data, unsigned len, Picture_t* picture);
