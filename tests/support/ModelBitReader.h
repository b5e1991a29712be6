// The bit reader's contract as a model that reads bit by bit, for tests to
// compare the reader (and what reads through it) with.
//
// Bytes up to the last one of the buffer are the data's, even past a bit
// count that ends inside the last byte; bytes past it read as zero. A read
// of more bits than are left before `count` fails: it gives 0, moves
// nothing and sets the error to 4 (out of bits).
#pragma once

#include <cstdint>
#include <vector>

struct ModelBitReader {
    const std::vector<uint8_t>& data;
    unsigned count;
    unsigned pos;
    int error = 0;

    unsigned Bit(unsigned p) const {
        return p / 8 < data.size() ? (data[p / 8] >> (7 - p % 8)) & 1u : 0u;
    }
    // The n bits (0..32) from bit `from` on, the first one highest.
    uint32_t Bits(unsigned from, unsigned n) const {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = v << 1 | Bit(from + i);
        return v;
    }
    // The 32 bits from the position on, whether or not they are in `count`.
    uint32_t Window() const { return Bits(pos, 32); }
    unsigned Read(unsigned n) {
        if (count - pos < n) {
            error = 4;
            return 0;
        }
        const unsigned v = Bits(pos, n);
        pos += n;
        return v;
    }
};
