// Counts of the syntax elements and code symbols an encoder has written, so
// that a set of streams can be shown to exercise every path of the decoder.
#pragma once

#include <cstdint>
#include <string>

namespace qvenc {

enum SyntaxElement : int {
    kSynPictureIntra,
    kSynPictureInter,
    kSynPictureDisposable,
    kSynPictureEmpty,
    kSynSizeCode0,  // custom size, 8-bit fields
    kSynSizeCode1,  // custom size, 16-bit fields
    kSynSizeCode2,
    kSynSizeCode3,
    kSynSizeCode4,
    kSynSizeCode5,
    kSynSizeCode6,
    kSynExtraInfo,
    kSynStuffingIntra,  // MCBPC stuffing in an intra picture
    kSynStuffingInter,  // MCBPC stuffing in an inter picture
    kSynMbIntraKey,     // INTRA in an intra picture
    kSynMbIntraQKey,    // INTRA+Q in an intra picture
    kSynMbSkipped,
    kSynMbInter,
    kSynMbInterQ,
    kSynMbInter4V,
    kSynMbIntra,   // INTRA in an inter picture
    kSynMbIntraQ,  // INTRA+Q in an inter picture
    kSynDquantClampLow,   // quantiser + delta below 1, clamped to 1
    kSynDquantClampHigh,  // quantiser + delta above 31, clamped to 31
    kSynIntraDc255,       // INTRADC code 255 (level 128)
    kSynIntraBlockUncoded,
    kSynIntraBlockCoded,
    kSynInterBlockUncoded,
    kSynInterBlockCoded,
    kSynEscapeV0,
    kSynEscapeV1Short,  // selector 0: 7-bit level
    kSynEscapeV1Long,   // selector 1: 11-bit level
    kSynVectorMinX,     // component -32 (-16 samples)
    kSynVectorMaxX,     // component 31 (15.5 samples)
    kSynVectorMinY,
    kSynVectorMaxY,
    kSynMvdWrap,  // vector - predictor outside -32..31, coded modulo 64
    kSynElementCount
};

struct SyntaxStats {
    uint64_t element[kSynElementCount] = {};
    uint64_t mcbpc_intra[9] = {};
    uint64_t mcbpc_inter[21] = {};
    uint64_t cbpy[16] = {};
    uint64_t mvd[64] = {};     // index: difference + 32
    uint64_t tcoef[103] = {};  // 102: ESCAPE

    void Add(const SyntaxStats& other);
    // One line per counter, "name count".
    std::string Report() const;
};

const char* SyntaxElementName(int element);

}  // namespace qvenc
