// libmpeg2 as a peer: one private copy of the library per acceleration
// level (libmpeg2 fixes its level at the first mpeg2_accel call of a
// process), each decoding an MPEG-2 elementary stream held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <mpeg2dec/mpeg2.h>

#include "bench/peers/LibraryCopy.h"
#include "bench/peers/Media.h"

class Mpeg2Peer {
public:
    Mpeg2Peer() = default;
    ~Mpeg2Peer();
    Mpeg2Peer(const Mpeg2Peer&) = delete;
    Mpeg2Peer& operator=(const Mpeg2Peer&) = delete;

    // Loads a copy with SIMD (simd) or the C code only (mpeg2_accel(0)).
    bool Load(bool simd);
    // Decodes `stream` once; the number of pictures it output. With a
    // LumaError, each output picture is compared with the clip.
    int DecodePass(const std::vector<uint8_t>& stream, LumaError* error = nullptr);
    uint32_t accel() const { return accel_; }
    const std::string& error() const { return copy_.error(); }

private:
    LibraryCopy copy_;
    decltype(&mpeg2_init) init_ = nullptr;
    decltype(&mpeg2_info) info_ = nullptr;
    decltype(&mpeg2_close) close_ = nullptr;
    decltype(&mpeg2_buffer) buffer_ = nullptr;
    decltype(&mpeg2_parse) parse_ = nullptr;
    mpeg2dec_t* decoder_ = nullptr;
    uint32_t accel_ = 0;
};
