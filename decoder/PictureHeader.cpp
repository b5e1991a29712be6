/*
 * Parses the start of a compressed frame through a fifo_t bit reader. ParseFrameStart points the
 * reader at the data, checks start code and version, then hands over to GetPictureHeader for the
 * remaining fields. The two attribute functions take that same path and copy out type, width and
 * height, one with the decoder's reader, the other with a temporary one. A bad start code, version
 * or size code returns kDecodeInvalid, but running out of bits inside the picture header only sets
 * the reader's sticky error, so kDecodeOk alone does not prove the header complete.
 */
#include "decoder/PictureHeader.h"

#include <cstring>

#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"

namespace {

constexpr unsigned kStartCodeBits = 17;
constexpr unsigned kVersionBits = 5;
// The largest byte count whose bit count fits 32 bits: 0x1fffffff * 8 is 0xfffffff8, and one byte
// more would wrap to 0.
constexpr unsigned kMaxFrameBytes = 0x1fffffffu;

// PEI / PSPARE-like repetition: each 1 flag is followed by 8 skipped bits.
void SkipExtraInformation(fifo_t* fifo) {
    while (FifoBitsLeft(fifo) != 0) {
        if (FifoRead1(fifo) == 0)
            return;
        if (FifoBitsLeft(fifo) >= 8)
            fifo->bit_pos += 8;
        else
            fifo->error = kFifoOutOfBits;
    }
    // Reached only when the data ends before a 0 flag has closed the list.
    fifo->error = kFifoOutOfBits;
}

}  // namespace

int GetPictureHeader(fifo_t* fifo, Picture_t* picture) {
    picture->temporal_ref = static_cast<uint8_t>(FifoRead(fifo, 8));
    int size_code = 0;
    if (FifoBitsLeft(fifo) < 3)
        fifo->error = kFifoOutOfBits;
    else
        size_code = static_cast<int>(FifoRead(fifo, 3));

    if (size_code == 0 || size_code == 1) {
        unsigned bits = size_code == 0 ? 8 : 16;
        picture->width = static_cast<int32_t>(FifoRead(fifo, bits));
        picture->height = static_cast<int32_t>(FifoRead(fifo, bits));
    } else if (size_code == kReservedSizeCode) {
        return kDecodeInvalid;
    } else {
        // Codes 2 to 6 select entries 0 to 4, so the table must stay in code order without gaps.
        const StandardPictureSize& size = kStandardPictureSizes[size_code - kFirstStandardSizeCode];
        picture->width = size.width;
        picture->height = size.height;
    }
    // Rounds up to a multiple of 16: 120 gives 135 & ~15 = 128, while 176 stays 176.
    picture->padded_width = (picture->width + 15) & ~15;
    picture->padded_height = (picture->height + 15) & ~15;

    picture->picture_type = static_cast<int32_t>(FifoRead(fifo, 2));
    picture->deblocking_flag = static_cast<int32_t>(FifoRead(fifo, 1));
    picture->quant = static_cast<int32_t>(FifoRead(fifo, 5));
    SkipExtraInformation(fifo);
    return kDecodeOk;
}

int ParseFrameStart(fifo_t* fifo, unsigned char* data, unsigned len, Picture_t* picture) {
    std::memset(picture, 0, sizeof *picture);
    // Bit positions are 32-bit: a frame longer than that can address is read
    // only as far as it can be addressed.
    unsigned bytes = len < kMaxFrameBytes ? len : kMaxFrameBytes;
    // This comes before the checks, so even a rejected frame leaves the reader pointed at it.
    SetFifoBuffer(fifo, data, static_cast<int>(bytes), bytes * 8, 0);
    // The frame must hold more than the 16 bits before the start code's 1.
    if (bytes <= 2)
        return kDecodeInvalid;
    if (FifoRead(fifo, kStartCodeBits) != 1)
        return kDecodeInvalid;
    unsigned version = GetFifo8(fifo, kVersionBits);
    if (version > 1)
        return kDecodeInvalid;
    picture->version = static_cast<int32_t>(version);
    return GetPictureHeader(fifo, picture);
}

namespace {

int ParseAttributes(fifo_t* fifo, unsigned char* data, unsigned len, unsigned* type,
                    unsigned* width, unsigned* height) {
    Picture_t picture;
    int result = ParseFrameStart(fifo, data, len, &picture);
    if (result != kDecodeOk)
        return result;
    // The outputs are written only after a successful parse, and a null pointer skips that value.
    if (type != nullptr)
        *type = static_cast<unsigned>(picture.picture_type);
    if (width != nullptr)
        *width = static_cast<unsigned>(picture.width);
    if (height != nullptr)
        *height = static_cast<unsigned>(picture.height);
    return kDecodeOk;
}

}  // namespace

int GetFrameAttributes(void* decoder, unsigned char* data, unsigned len, unsigned* type,
                       unsigned* width, unsigned* height) {
    return ParseAttributes(static_cast<DecodeInstance_t*>(decoder)->fifo, data, len, type, width,
                           height);
}

int ReadFrameAttributes(unsigned char* data, unsigned len, unsigned* type, unsigned* width,
                        unsigned* height) {
    fifo_t fifo{};
    return ParseAttributes(&fifo, data, len, type, width, height);
}
