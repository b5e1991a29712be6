// PNG files made in memory: 8-bit RGB from a BGRA picture (the alpha byte of
// the decoder's opaque output is dropped), every row with the Up filter but
// the first, compressed by libdeflate. One encoder per thread; the bytes
// depend only on the picture and the level.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/qvdec/Frame.h"

struct libdeflate_compressor;

namespace qvdec {

class PngEncoder {
public:
    explicit PngEncoder(int level);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // The whole file for `bgra` (kBgra, width and height at least 1) in
    // *png; false when the compressor could not be made.
    bool Encode(const Picture& bgra, std::vector<uint8_t>* png);

private:
    libdeflate_compressor* compressor_;
    std::vector<uint8_t> filtered_;  // the rows as PNG filters them
};

}  // namespace qvdec
