// Builds bit streams field by field for tests: big-endian bit order, the
// same as the decoder reads.
#pragma once

#include <cstdint>
#include <vector>

class BitWriter {
public:
    // Appends the low n bits of value (n 0..32), most significant first.
    BitWriter& Put(uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;)
            PutBit((value >> i) & 1u);
        return *this;
    }
    BitWriter& PutBit(unsigned bit) {
        if (bits_ % 8 == 0)
            bytes_.push_back(0);
        if (bit)
            bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ % 8));
        ++bits_;
        return *this;
    }
    // Appends a code from a stored code list: code i of `list`.
    BitWriter& PutCode(const short* list, int symbol) {
        int i = symbol - list[1];
        return Put(static_cast<uint16_t>(list[3 + 2 * i]), static_cast<unsigned>(list[2 + 2 * i]));
    }
    // Pads with zero bits up to the next byte boundary.
    BitWriter& Align() {
        while (bits_ % 8 != 0)
            PutBit(0);
        return *this;
    }
    size_t bits() const { return bits_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> Take() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};
