// A small random source for tests and benchmarks: xorshift32, the same
// numbers on every run and every machine.
#pragma once

#include <cstdint>

class Xorshift32 {
public:
    explicit Xorshift32(uint32_t seed) : x_(seed != 0 ? seed : 1) {}
    uint32_t Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    // In lo..hi (inclusive), from the next number.
    int Range(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
    }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 24); }
    // True `percent` times in a hundred.
    bool Chance(int percent) { return Range(0, 99) < percent; }

private:
    uint32_t x_;
};
