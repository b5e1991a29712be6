// Decoder result codes in words, for messages a person reads.
#pragma once

#include <string>

namespace qvdec {

// The frame's status when no decoder could be opened for its size.
constexpr int kStatusOpenFailed = 1;

std::string DecodeResultWords(int code);

}  // namespace qvdec
