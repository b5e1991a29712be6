// One of our streams opened for counting: its frames in memory and a
// decompress context at the chosen kernel level (C, or NEON when the CPU
// has it), which has decoded the stream once already.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/peers/OurDecoder.h"

class OurStream {
public:
    // False after a message when the file does not read or decode, or when
    // NEON is asked for and the CPU lacks it.
    bool Open(const char* path, bool neon);
    OurDecoder& decoder() { return decoder_; }
    int frames() const { return static_cast<int>(frames_.size()); }

private:
    std::vector<std::vector<uint8_t>> frames_;
    OurDecoder decoder_;
};

// How many times a step on one picture (a colour conversion, a copy) runs
// in the measured part.
constexpr int kPictureRepeats = 4;
