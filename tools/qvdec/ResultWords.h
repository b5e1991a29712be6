// Decoder result codes in words, for messages a person reads.
#pragma once

#include <string>

namespace qvdec {

std::string DecodeResultWords(int code);

}  // namespace qvdec
