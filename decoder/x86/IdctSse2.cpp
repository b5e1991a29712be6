// The inverse transform with SSE2: on 16-bit products (IdctMadd128.h), and
// for the blocks that need it in 32-bit lanes (IdctSimd.h). SSE2 has no
// 32-bit low multiply, so each lane product there is formed from two
// pmuludq (even and odd lanes); their low 32 bits are the wrapped product
// whatever the signs.
#include <emmintrin.h>

#include "decoder/x86/KernelsX86.h"

namespace {

inline __m128i MulLo(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

}  // namespace

#include "decoder/x86/IdctSimd.h"
#include "decoder/x86/IdctMadd128.h"

namespace {

// A DC-only block: one value in all 64 places.
void IdctDc(int32_t* block, int16_t* out, ptrdiff_t stride) {
    const int value = (block[0] * 4 + 16) >> 5;
    const __m128i row = _mm_set1_epi16(static_cast<int16_t>(value));
    for (int r = 0; r < 8; ++r)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + r * stride), row);
}

}  // namespace

void IdctDspInitSse2(IdctDsp_t* dsp) {
    FillMaddShapes(dsp);
    dsp->dc = IdctDc;
}
