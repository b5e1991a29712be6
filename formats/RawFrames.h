// Raw frames: each frame's length as a 4-byte little-endian number, then its
// bytes, with no file header. Nothing marks such a file, so it is taken for
// one only when its first frame looks like one of ours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// A longer frame is taken as a damaged length field rather than allocated.
constexpr uint32_t kRawMaxFrameSize = 64u << 20;
constexpr uint32_t kRawLengthBytes = 4;
// How many first bytes LooksLikeRawFrames reads at most.
constexpr size_t kRawSniffBytes = 16;

// Whether the first bytes are a plausible length (more than the 3 bytes a
// picture needs, within the limit) followed by a picture start code and a
// version the decoder knows.
bool LooksLikeRawFrames(const uint8_t* data, size_t size);

// The length of a frame from its 4-byte field.
uint32_t RawFrameLength(const uint8_t* field);

}  // namespace qv
