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

// The sizes of size codes 2 to 6; codes 0 and 1 carry their size in the
// header, code 7 is reserved. The one table of them: encoders, inspectors
// and test streams use it too.
struct StandardPictureSize {
    int32_t code;
    int32_t width;
    int32_t height;
};
inline constexpr StandardPictureSize kStandardPictureSizes[] = {
    {2, 352, 288}, {3, 176, 144}, {4, 128, 96}, {5, 320, 240}, {6, 160, 120},
};
inline constexpr int32_t kFirstStandardSizeCode = 2;
inline constexpr int32_t kReservedSizeCode = 7;

// The size code of width x height: its standard code, else 0 when both fit
// in 8 bits, else 1.
constexpr int32_t PictureSizeCodeOf(int32_t width, int32_t height) {
    for (const StandardPictureSize& s : kStandardPictureSizes)
        if (s.width == width && s.height == height)
            return s.code;
    return width <= 255 && height <= 255 ? 0 : 1;
}

// Parses temporal reference through the extra-information bytes at the
// reader's position. 0, or 12 for the reserved size code 7; truncation is
// left in the reader's error.
int GetPictureHeader(fifo_t* fifo, Picture_t* picture);

// Zeroes *picture, points the reader at the frame and parses start code,
// version and header: steps shared by the frame decode and GetFrameAttributes.
// 0 or 12.
int ParseFrameStart(fifo_t* fifo, unsigned char* data, unsigned len, Picture_t* picture);
