// Motion-estimation SADs with SSE2. psadbw sums the absolute differences of
// each 8-byte half of a vector, so one 16-sample row gives the left and the
// right 8x8 block's part at once. The two-tap half-sample averages are
// pavgb, whose (a + b + 1) >> 1 is the decoder's rounding exactly; the
// four-tap one runs in 16-bit lanes.
#include <emmintrin.h>

#include "encoder/x86/MeKernelsX86.h"

namespace qvenc {
namespace {

inline __m128i Load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i Load8(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
// Two 8-sample rows in one vector: `p` in the low half, `p + stride` high.
inline __m128i Load8x2(const uint8_t* p, ptrdiff_t stride) {
    return _mm_unpacklo_epi64(Load8(p), Load8(p + stride));
}
inline int Total(__m128i sums) {
    return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8)));
}

// (a + b + c + d + 2) >> 2 of 16 samples: s and t two rows, each with its
// neighbour one to the right.
inline __m128i Average4(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    __m128i lo =
        _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                      _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
    __m128i hi =
        _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                      _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
    return _mm_packus_epi16(lo, hi);
}

// The prediction rows of one phase: 16 samples of `p`, or two 8-sample rows.
struct Copy {
    static __m128i Row16(const uint8_t* p, ptrdiff_t) { return Load16(p); }
    static __m128i Rows8(const uint8_t* p, ptrdiff_t stride) { return Load8x2(p, stride); }
};
struct Horizontal {
    static __m128i Row16(const uint8_t* p, ptrdiff_t) {
        return _mm_avg_epu8(Load16(p), Load16(p + 1));
    }
    static __m128i Rows8(const uint8_t* p, ptrdiff_t stride) {
        return _mm_avg_epu8(Load8x2(p, stride), Load8x2(p + 1, stride));
    }
};
struct Vertical {
    static __m128i Row16(const uint8_t* p, ptrdiff_t stride) {
        return _mm_avg_epu8(Load16(p), Load16(p + stride));
    }
    static __m128i Rows8(const uint8_t* p, ptrdiff_t stride) {
        return _mm_avg_epu8(Load8x2(p, stride), Load8x2(p + stride, stride));
    }
};
struct Diagonal {
    static __m128i Row16(const uint8_t* p, ptrdiff_t stride) {
        return Average4(Load16(p), Load16(p + 1), Load16(p + stride), Load16(p + stride + 1));
    }
    static __m128i Rows8(const uint8_t* p, ptrdiff_t stride) {
        return Average4(Load8x2(p, stride), Load8x2(p + 1, stride), Load8x2(p + stride, stride),
                        Load8x2(p + stride + 1, stride));
    }
};

template <typename Phase>
int Sad16(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride) {
    __m128i sums = _mm_setzero_si128();
    for (int row = 0; row < 16; ++row)
        sums = _mm_add_epi32(sums, _mm_sad_epu8(Load16(src + row * stride),
                                                Phase::Row16(ref + row * stride, stride)));
    return Total(sums);
}

template <typename Phase>
int Sad8(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride) {
    __m128i sums = _mm_setzero_si128();
    for (int row = 0; row < 8; row += 2)
        sums = _mm_add_epi32(sums, _mm_sad_epu8(Load8x2(src + row * stride, stride),
                                                Phase::Rows8(ref + row * stride, stride)));
    return Total(sums);
}

void Quad16Sse2(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride, int sad[4]) {
    __m128i top = _mm_setzero_si128();
    __m128i bottom = _mm_setzero_si128();
    for (int row = 0; row < 8; ++row) {
        top = _mm_add_epi32(top,
                            _mm_sad_epu8(Load16(src + row * stride), Load16(ref + row * stride)));
        bottom = _mm_add_epi32(bottom, _mm_sad_epu8(Load16(src + (row + 8) * stride),
                                                    Load16(ref + (row + 8) * stride)));
    }
    sad[0] = _mm_cvtsi128_si32(top);
    sad[1] = _mm_cvtsi128_si32(_mm_srli_si128(top, 8));
    sad[2] = _mm_cvtsi128_si32(bottom);
    sad[3] = _mm_cvtsi128_si32(_mm_srli_si128(bottom, 8));
}

}  // namespace

void MeDspInitSse2(MeDsp* dsp) {
    dsp->quad16 = Quad16Sse2;
    dsp->sad16[0][0] = Sad16<Copy>;
    dsp->sad16[0][1] = Sad16<Horizontal>;
    dsp->sad16[1][0] = Sad16<Vertical>;
    dsp->sad16[1][1] = Sad16<Diagonal>;
    dsp->sad8[0][0] = Sad8<Copy>;
    dsp->sad8[0][1] = Sad8<Horizontal>;
    dsp->sad8[1][0] = Sad8<Vertical>;
    dsp->sad8[1][1] = Sad8<Diagonal>;
}

}  // namespace qvenc
