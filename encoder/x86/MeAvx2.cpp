// Motion-estimation SADs with AVX2: two 16-sample rows per vector, one in
// each 128-bit lane, so vpsadbw gives four 8-sample sums per instruction.
// Rounding as in the SSE2 unit: vpavgb for the two-tap phases, 16-bit lanes
// for the four-tap one.
#include <immintrin.h>

#include "encoder/x86/MeKernelsX86.h"

namespace qvenc {
namespace {

// Row `p` in the low lane, row `q` in the high one.
inline __m256i Load2(const uint8_t* p, const uint8_t* q) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), 1);
}
// Rows `p` and `p + stride`.
inline __m256i Pair(const uint8_t* p, ptrdiff_t stride) { return Load2(p, p + stride); }

inline __m256i Average4(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i two = _mm256_set1_epi16(2);
    __m256i lo = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
        _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)));
    __m256i hi = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
        _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, two), 2);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2);
    // unpack and pack both work within lanes, so the order comes back.
    return _mm256_packus_epi16(lo, hi);
}

struct Copy {
    static __m256i Rows(const uint8_t* p, ptrdiff_t stride) { return Pair(p, stride); }
};
struct Horizontal {
    static __m256i Rows(const uint8_t* p, ptrdiff_t stride) {
        return _mm256_avg_epu8(Pair(p, stride), Pair(p + 1, stride));
    }
};
struct Vertical {
    static __m256i Rows(const uint8_t* p, ptrdiff_t stride) {
        return _mm256_avg_epu8(Pair(p, stride), Pair(p + stride, stride));
    }
};
struct Diagonal {
    static __m256i Rows(const uint8_t* p, ptrdiff_t stride) {
        return Average4(Pair(p, stride), Pair(p + 1, stride), Pair(p + stride, stride),
                        Pair(p + stride + 1, stride));
    }
};

inline int Total(__m256i sums) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_cvtsi128_si32(_mm_add_epi32(s, _mm_srli_si128(s, 8)));
}

template <typename Phase>
int Sad16(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride) {
    __m256i sums = _mm256_setzero_si256();
    for (int row = 0; row < 16; row += 2)
        sums = _mm256_add_epi32(sums, _mm256_sad_epu8(Pair(src + row * stride, stride),
                                                      Phase::Rows(ref + row * stride, stride)));
    return Total(sums);
}

// Rows r and r + 8 side by side: the four 64-bit sums are the four blocks.
void Quad16Avx2(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride, int sad[4]) {
    __m256i sums = _mm256_setzero_si256();
    for (int row = 0; row < 8; ++row) {
        const uint8_t* s = src + row * stride;
        const uint8_t* r = ref + row * stride;
        sums = _mm256_add_epi32(
            sums, _mm256_sad_epu8(Load2(s, s + 8 * stride), Load2(r, r + 8 * stride)));
    }
    const __m128i top = _mm256_castsi256_si128(sums);
    const __m128i bottom = _mm256_extracti128_si256(sums, 1);
    sad[0] = _mm_cvtsi128_si32(top);
    sad[1] = _mm_cvtsi128_si32(_mm_srli_si128(top, 8));
    sad[2] = _mm_cvtsi128_si32(bottom);
    sad[3] = _mm_cvtsi128_si32(_mm_srli_si128(bottom, 8));
}

}  // namespace

void MeDspInitAvx2(MeDsp* dsp) {
    dsp->quad16 = Quad16Avx2;
    dsp->sad16[0][0] = Sad16<Copy>;
    dsp->sad16[0][1] = Sad16<Horizontal>;
    dsp->sad16[1][0] = Sad16<Vertical>;
    dsp->sad16[1][1] = Sad16<Diagonal>;
}

}  // namespace qvenc
