// What a frame's picture header says, read from the header alone, for
// inspecting streams without decoding them: start code, version, temporal
// reference, size, picture type, quantiser and extra-information bytes.
// A header that cannot be read is described by its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

struct PictureHeaderInfo {
    bool ok = false;
    std::string reason;  // why the header cannot be read, when !ok
    int version = 0;
    int temporal_ref = 0;
    int size_code = 0;
    int width = 0;
    int height = 0;
    int type = -1;  // 0 I, 1 P, 2 D, 3 E; -1 until read
    int deblocking = 0;
    int quant = 0;
    int extra_bytes = 0;   // extra-information bytes
    uint32_t bits = 0;     // header length in bits, start code included
};

// Reads the picture header at the start of `data`. A header that runs out of
// data is refused ("header cut short") even where the decoder would read the
// missing fields as zero.
PictureHeaderInfo ReadPictureHeaderInfo(const uint8_t* data, size_t size);

}  // namespace qv
