// The encoder's bit writer: big-endian bit order (first bit is the most
// significant bit of the first byte), the order the decoder reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvenc {

class BitSink {
public:
    // Appends the low n bits of value (n 0..32), most significant first.
    void Put(uint32_t value, int n);
    // Appends every bit written to `other`.
    void Append(const BitSink& other);
    void Clear();
    size_t bits() const { return bits_; }
    // The bits so far, the last byte padded with zero bits.
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};

}  // namespace qvenc
