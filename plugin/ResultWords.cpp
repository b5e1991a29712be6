/*
 * Turns a numeric result into a fixed English phrase through one switch, with a default for codes
 * it does not list.
 */
#include "plugin/ResultWords.h"

#include "color/BgraImage.h"
#include "decoder/H263Decoder.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

// Codes from several headers meet in this switch, so two with the same value would be duplicate
// case labels and stop the build. The phrases are string literals, which the caller must not free.
const char* DecompressResultWords(int code) {
    switch (code) {
    case kDecodeOk:
        return "decoded";
    case kStreamOpenFailed:
        return "no decoder could be opened for the frame's size";
    case kStreamImageSizeDiffers:
        return "the image is not of the frame's size";
    case kStreamImageRowsShort:
        return "the image's rows are shorter than 4 x its width";
    case kDecodeOutOfData:
        return "truncated data (the frame ran out of bits)";
    case kDecodeInvalid:
        return "invalid code (start code, version, size code or a variable-length code)";
    case kSettingsBadSize:
        return "settings record of the wrong size";
    case kDecodeSizeChange:
        return "picture size differs from the decoder's";
    case kDecodeBadMbType:
        return "invalid macroblock type";
    case kImageBadFormat:
        return "image format other than 32-bit BGRA";
    default:
        return "unknown result code";
    }
}
