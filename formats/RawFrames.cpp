#include "formats/RawFrames.h"

#include "formats/ByteOrder.h"

namespace qv {

uint32_t RawFrameLength(const uint8_t* field) { return Le32(field); }

bool LooksLikeRawFrames(const uint8_t* data, size_t size) {
    if (size < kRawLengthBytes + 3)
        return false;
    uint32_t length = RawFrameLength(data);
    if (length < 3 || length > kRawMaxFrameSize)
        return false;
    // Sixteen 0 bits and a 1 (the start code), then five bits of version.
    const uint8_t* frame = data + kRawLengthBytes;
    unsigned version = (frame[2] >> 2) & 0x1f;
    return frame[0] == 0 && frame[1] == 0 && (frame[2] & 0x80) != 0 && version <= 1;
}

}  // namespace qv
