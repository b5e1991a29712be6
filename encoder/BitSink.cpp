/*
 * Packs bit strings into bytes, with bits_ telling how much of the last byte is taken.
 */
#include "encoder/BitSink.h"

namespace qvenc {

void BitSink::Put(uint32_t value, int n) {
    while (n > 0) {
        int used = static_cast<int>(bits_ % 8);
        if (used == 0)
            bytes_.push_back(0);
        // With 5 bits used and n 6, take is 3: the value's top three bits finish this byte, and
        // the next pass puts the other three in a new one.
        int take = 8 - used < n ? 8 - used : n;
        uint32_t chunk = (value >> (n - take)) & ((1u << take) - 1);
        bytes_.back() = static_cast<uint8_t>(bytes_.back() | chunk << (8 - used - take));
        bits_ += static_cast<size_t>(take);
        n -= take;
    }
}

void BitSink::Append(const BitSink& other) {
    size_t whole = other.bits_ / 8;
    for (size_t i = 0; i < whole; ++i)
        Put(other.bytes_[i], 8);
    int rest = static_cast<int>(other.bits_ % 8);
    if (rest != 0)
        Put(static_cast<uint32_t>(other.bytes_[whole] >> (8 - rest)), rest);
}

void BitSink::Clear() {
    bytes_.clear();
    bits_ = 0;
}

}  // namespace qvenc
