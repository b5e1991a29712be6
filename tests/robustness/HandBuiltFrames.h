// Small compressed frames built field by field, for tests that must not
// depend on an encoder: intra pictures of flat blocks, inter pictures of
// skipped and intra macroblocks, pictures without macroblocks, and streams
// that change picture size.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/robustness/StreamCorpus.h"

namespace qvtest {

struct HeaderFields {
    int width = 176;   // 352x288, 176x144, 128x96, 320x240 and 160x120 use
    int height = 144;  // their size codes; other sizes are coded explicitly
    unsigned type = 0;
    unsigned quant = 10;
    unsigned temporal_ref = 0;
    unsigned version = 0;
};

// An intra picture: every macroblock has only its DC coefficients, which
// follow `seed`; every third macroblock is INTRA+Q, every fifth starts with a
// stuffing code.
Frame IntraFrame(const HeaderFields& header, unsigned seed);

// An inter (or disposable) picture: macroblocks whose index is a multiple of
// `intra_every` are coded as INTRA with DC coefficients only, all others are
// skipped; 0 skips every macroblock.
Frame InterFrame(const HeaderFields& header, unsigned intra_every, unsigned seed);

// A picture of type 3: a header and nothing else.
Frame EmptyPicture(const HeaderFields& header);

// A stream of one size: intra, inter, disposable, type 3, inter, intra.
Stream HandBuiltStream(int width, int height, const char* name);

// A stream that changes size twice: 128x96, then 176x144, then 40x24.
Stream SizeChangingStream();

}  // namespace qvtest
