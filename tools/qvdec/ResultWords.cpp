/*
 * Maps a decoder or stream-opening result code to a phrase that can be dropped into a message; a
 * code without a case of its own is still reported by its number, so a new one does not pass
 * silently.
 */
#include "tools/qvdec/ResultWords.h"

#include "decoder/H263Decoder.h"
#include "plugin/StreamContext.h"

namespace qvdec {

std::string DecodeResultWords(int code) {
    switch (code) {
    case kDecodeOk:
        return "decoded";
    case kStreamOpenFailed:
        return "no decoder could be opened for the frame's size";
    case kDecodeOutOfData:
        return "truncated data (the frame ran out of bits)";
    case kDecodeInvalid:
        return "invalid code (start code, version, size code or a variable-length code)";
    case kDecodeSizeChange:
        return "picture size differs from the decoder's";
    case kDecodeBadMbType:
        return "invalid macroblock type";
    default:
        return "decoder error " + std::to_string(code);
    }
}

}  // namespace qvdec
