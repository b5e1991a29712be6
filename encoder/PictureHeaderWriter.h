// The picture layer: start code, version and the picture header.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/BitSink.h"

namespace qvenc {

struct PictureHeaderFields {
    int version = 0;       // 0 or 1: selects the escape format
    int temporal_ref = 0;  // low 8 bits are written
    int width = 0;
    int height = 0;
    int type = 0;  // 0 intra, 1 inter, 2 disposable, 3 no macroblocks
    int deblocking_flag = 0;
    int quant = 1;
    std::vector<uint8_t> extra_info;  // extra-information bytes
};

// The size code that describes width x height: 2..6 for the standard sizes,
// 0 when both fit 8 bits, 1 otherwise (both must fit 16 bits).
int PictureSizeCode(int width, int height);

void WritePictureHeader(const PictureHeaderFields& fields, BitSink* out);

}  // namespace qvenc
