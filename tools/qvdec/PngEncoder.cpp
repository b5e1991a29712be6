#include "tools/qvdec/PngEncoder.h"

#include <libdeflate.h>

#include <cstring>

namespace qvdec {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

void PutBigEndian32(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// Reserves a chunk of up to `room` data bytes at the end of *png, writes its
// type and returns where its data goes.
size_t BeginChunk(const char type[4], size_t room, std::vector<uint8_t>* png) {
    size_t at = png->size();
    png->resize(at + 8 + room + 4);
    std::memcpy(png->data() + at + 4, type, 4);
    return at + 8;
}

// Ends the chunk whose data starts at `data` and holds `length` bytes: its
// length before the type, the CRC over type and data after them, and the
// file ends there. (A picture of at most 4096 x 4096 keeps the length far
// below PNG's limit of 2^31 - 1.)
void EndChunk(size_t data, size_t length, std::vector<uint8_t>* png) {
    PutBigEndian32(static_cast<uint32_t>(length), png->data() + data - 8);
    uint32_t crc = libdeflate_crc32(0, png->data() + data - 4, length + 4);
    PutBigEndian32(crc, png->data() + data + length);
    png->resize(data + length + 4);
}

void PutHeader(const Picture& bgra, std::vector<uint8_t>* png) {
    png->assign(std::begin(kSignature), std::end(kSignature));
    size_t at = BeginChunk("IHDR", 13, png);
    uint8_t* ihdr = png->data() + at;
    PutBigEndian32(static_cast<uint32_t>(bgra.width), ihdr);
    PutBigEndian32(static_cast<uint32_t>(bgra.height), ihdr + 4);
    ihdr[8] = 8;   // bits per sample
    ihdr[9] = 2;   // colour type: RGB
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering, one filter byte per row
    ihdr[12] = 0;  // not interlaced
    EndChunk(at, 13, png);
}

// One RGB row from BGRA, each byte less the byte above it (modulo 256);
// the first row has nothing above it and is kept as it is.
void FilterRow(const uint8_t* row, const uint8_t* above, int width, uint8_t* out) {
    *out++ = above != nullptr ? kFilterUp : kFilterNone;
    if (above == nullptr) {
        for (int x = 0; x < width; ++x, row += 4, out += 3) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
        }
        return;
    }
    for (int x = 0; x < width; ++x, row += 4, above += 4, out += 3) {
        out[0] = static_cast<uint8_t>(row[2] - above[2]);
        out[1] = static_cast<uint8_t>(row[1] - above[1]);
        out[2] = static_cast<uint8_t>(row[0] - above[0]);
    }
}

}  // namespace

PngEncoder::PngEncoder(int level) : compressor_(libdeflate_alloc_compressor(level)) {}

PngEncoder::~PngEncoder() {
    if (compressor_ != nullptr)
        libdeflate_free_compressor(compressor_);
}

bool PngEncoder::Encode(const Picture& bgra, std::vector<uint8_t>* png) {
    if (compressor_ == nullptr)
        return false;
    size_t row_bytes = 1 + 3 * static_cast<size_t>(bgra.width);
    filtered_.resize(row_bytes * static_cast<size_t>(bgra.height));
    const uint8_t* above = nullptr;
    for (int y = 0; y < bgra.height; ++y) {
        const uint8_t* row = bgra.plane[0] + y * bgra.stride[0];
        FilterRow(row, above, bgra.width, filtered_.data() + row_bytes * static_cast<size_t>(y));
        above = row;
    }
    PutHeader(bgra, png);
    size_t bound = libdeflate_zlib_compress_bound(compressor_, filtered_.size());
    size_t at = BeginChunk("IDAT", bound, png);
    size_t length = libdeflate_zlib_compress(compressor_, filtered_.data(), filtered_.size(),
                                             png->data() + at, bound);
    if (length == 0)
        return false;
    EndChunk(at, length, png);
    EndChunk(BeginChunk("IEND", 0, png), 0, png);
    return true;
}

}  // namespace qvdec
