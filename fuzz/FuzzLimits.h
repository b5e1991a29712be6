// What the fuzz targets share beyond the input layout: the picture-size
// limit they fuzz under, the header peek that applies it before a decoder is
// opened, and the digest with which a target compares two runs of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decoder/DecodeInstance.h"
#include "fuzz/FuzzFraming.h"

namespace qvfuzz {

// Largest picture area the targets decode: 64 x 64, 16 macroblocks. A
// picture of 3 x 3 macroblocks already has every neighbour case of motion
// vector prediction and every border case of motion compensation; a larger
// one repeats the same code at a cost that grows with its area (every frame,
// even a damaged one, walks all its macroblocks). Fixed size codes are all
// larger, so their headers are still parsed but their pictures are not
// decoded. Sizes the decoder refuses before allocating anything cost nothing
// and are still fuzzed.
constexpr uint64_t kMaxFuzzArea = 64u * 64u;

inline bool OverFuzzLimit(uint64_t width, uint64_t height) {
    const uint64_t max = kMaxPictureDimension;
    return width <= max && height <= max && width * height > kMaxFuzzArea;
}

// What a frame's picture header announces, read the way the decoder reads
// it (most significant bit first; a field that runs past the end reads as 0
// and consumes nothing). `valid` is false for a frame the decoder refuses
// before its size: 16 bits or fewer, no start code, a version above 1, the
// reserved size code.
struct AnnouncedHeader {
    bool valid = false;
    uint64_t width = 0;
    uint64_t height = 0;
    uint32_t type = 0;
};

inline AnnouncedHeader PeekHeader(const uint8_t* data, size_t size) {
    const uint64_t bits = static_cast<uint64_t>(size) * 8;
    uint64_t pos = 0;
    auto read = [&](unsigned n) -> uint32_t {
        if (pos + n > bits)
            return 0;
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++pos)
            v = v << 1 | ((data[pos >> 3] >> (7 - (pos & 7))) & 1u);
        return v;
    };
    AnnouncedHeader header;
    if (bits <= 16 || read(17) != 1 || read(5) > 1)
        return header;
    read(8);  // temporal reference
    const uint32_t code = read(3);
    if (code == 7)
        return header;
    const unsigned field = code == 0 ? 8 : code == 1 ? 16 : 0;
    const StandardPictureSize* fixed =
        field ? nullptr : &kStandardPictureSizes[code - kFirstStandardSizeCode];
    header.width = field ? read(field) : static_cast<uint64_t>(fixed->width);
    header.height = field ? read(field) : static_cast<uint64_t>(fixed->height);
    header.type = read(2);
    header.valid = true;
    return header;
}

// A frame whose decode would open a decoder above the fuzzing limit.
inline bool AnnouncesOverLimit(const uint8_t* data, size_t size) {
    const AnnouncedHeader header = PeekHeader(data, size);
    return header.valid && OverFuzzLimit(header.width, header.height);
}

// FNV-1a over everything a run of an input produced.
class Digest {
public:
    void Add(const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i)
            hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
    }
    void Add(int64_t value) { Add(&value, sizeof value); }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Whether each execution is also run on a fresh decoder (or plug-in) and
// compared with the run on the kept one: QV_FUZZ_CHECK_RESET=1.
inline bool CheckingReset() {
    static const bool on = [] {
        const char* v = std::getenv("QV_FUZZ_CHECK_RESET");
        return v != nullptr && v[0] == '1';
    }();
    return on;
}

}  // namespace qvfuzz
