// The inverse transform with SSE4.1, whose pmulld is the wrapped 32-bit
// lane product in one instruction.
#include <smmintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

inline __m128i MulLo(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }

}  // namespace

#include "decoder/x86/IdctSimd.h"

void IdctDspInitSse41(IdctDsp* dsp) {
    dsp->full = IdctFull;
    dsp->ten = IdctTen;
    dsp->intra = IdctIntra;
}
