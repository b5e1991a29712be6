#include <cstdint>
#include <cstring>

#include "decoder/DecompressBlock.h"

void SetCurrfrmMean(unsigned char* dst, int stride, int mean) {
    // Each row is two words holding the byte four times.
    const uint32_t word = (static_cast<uint32_t>(mean) & 0xffu) * 0x01010101u;
    for (int r = 0; r < 8; ++r) {
        unsigned char* row = dst + r * stride;
        std::memcpy(row, &word, sizeof word);
        std::memcpy(row + 4, &word, sizeof word);
    }
}
