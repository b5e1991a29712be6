/*
 * Serialises the picture header fields into a BitSink in a fixed order, with the size code
 * deciding whether explicit dimensions follow.
 */
#include "encoder/PictureHeaderWriter.h"

#include "decoder/PictureHeader.h"

namespace qvenc {

int PictureSizeCode(int width, int height) { return PictureSizeCodeOf(width, height); }

void WritePictureHeader(const PictureHeaderFields& f, BitSink* out) {
    out->Put(1, 17);  // sixteen 0 bits, then a 1
    out->Put(static_cast<uint32_t>(f.version), 5);
    out->Put(static_cast<uint32_t>(f.temporal_ref) & 0xff, 8);
    int code = PictureSizeCode(f.width, f.height);
    out->Put(static_cast<uint32_t>(code), 3);
    // Codes 0 and 1 are followed by width and height; the larger codes already imply them.
    if (code <= 1) {
        int bits = code == 0 ? 8 : 16;
        out->Put(static_cast<uint32_t>(f.width), bits);
        out->Put(static_cast<uint32_t>(f.height), bits);
    }
    out->Put(static_cast<uint32_t>(f.type), 2);
    out->Put(static_cast<uint32_t>(f.deblocking_flag), 1);
    out->Put(static_cast<uint32_t>(f.quant), 5);
    // A 1 bit announces each byte and the 0 after the loop ends the list, so an empty list costs
    // one bit.
    for (uint8_t byte : f.extra_info) {
        out->Put(1, 1);
        out->Put(byte, 8);
    }
    out->Put(0, 1);
}

}  // namespace qvenc
