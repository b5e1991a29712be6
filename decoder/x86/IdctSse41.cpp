// The inverse transform with SSE4.1: SSE2's on 16-bit products
// (IdctMadd128.h), and for the blocks that need it the 32-bit lanes of
// IdctSimd.h with pmulld, the wrapped 32-bit lane product in one
// instruction.
#include <smmintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

inline __m128i MulLo(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }

}  // namespace

#include "decoder/x86/IdctSimd.h"
#include "decoder/x86/IdctMadd128.h"

void IdctDspInitSse41(IdctDsp_t* dsp) { FillMaddShapes(dsp); }
