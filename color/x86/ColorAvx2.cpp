// BGRA rows and 32-bit spans with AVX2, 32 pixels (16 chroma samples) at a
// time: the arithmetic of the SSE2 unit (see there) in 16 lanes.
//
// The 256-bit unpacks work within each 128-bit half, so the lanes are laid
// out to match: chroma is widened in order (samples 0-7 in the low half,
// 8-15 in the high one) and its unpacklo doubles samples 0-3 and 8-11, which
// serve pixels 0-7 and 16-23, exactly the luma pixels unpacklo widens; the
// packed channels then hold pixels 0-15 and 16-31 in order, and the stores
// put the halves of the interleaved BGRA words back in order. What is left
// after the last group of 32 goes through the SSE2 kernels.
#include <immintrin.h>

#include "color/x86/ColorRowLoops.h"
#include "color/x86/ColorX86.h"

namespace {

using W = __m256i;

constexpr int kGroup = 32;

// Each term doubled, one lane per pixel: lo for the first half of the
// pixels, hi for the second (as the luma widening lays them out).
struct Chroma {
    W r_lo, r_hi, g_lo, g_hi, b_lo, b_hi;
};

inline W ChromaOffset(W samples16) {
    const W c = _mm256_sub_epi16(samples16, _mm256_set1_epi16(128));
    return _mm256_max_epi16(_mm256_min_epi16(c, _mm256_set1_epi16(112)), _mm256_set1_epi16(-112));
}

inline W Widen16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

inline Chroma ChromaTerms(const uint8_t* u, const uint8_t* v) {
    const W cu = ChromaOffset(Widen16(u));
    const W cv = ChromaOffset(Widen16(v));
    const W c128 = _mm256_set1_epi16(128);
    const W r = _mm256_add_epi16(
        cv, _mm256_srai_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(cv, _mm256_set1_epi16(153)), c128), 8));
    const W gu = _mm256_srai_epi16(
        _mm256_sub_epi16(c128, _mm256_mullo_epi16(cu, _mm256_set1_epi16(100))), 8);
    const W gv = _mm256_srai_epi16(
        _mm256_sub_epi16(c128, _mm256_mullo_epi16(cv, _mm256_set1_epi16(208))), 8);
    const W b = _mm256_add_epi16(_mm256_add_epi16(cu, cu), _mm256_srai_epi16(cu, 6));
    const W g = _mm256_add_epi16(gu, gv);
    return {_mm256_unpacklo_epi16(r, r), _mm256_unpackhi_epi16(r, r), _mm256_unpacklo_epi16(g, g),
            _mm256_unpackhi_epi16(g, g), _mm256_unpacklo_epi16(b, b), _mm256_unpackhi_epi16(b, b)};
}

// The luma terms as in the SSE2 unit: d on bytes, then (256 d * 298) >> 16.
struct Luma {
    W lo, hi;  // pixels 0-7 and 16-23; 8-15 and 24-31
};

inline Luma LumaTerms(W ys) {
    const W d = _mm256_min_epu8(_mm256_subs_epu8(ys, _mm256_set1_epi8(16)),
                                _mm256_set1_epi8(static_cast<char>(219)));
    const W zero = _mm256_setzero_si256();
    const W k = _mm256_set1_epi16(298);
    return {_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), k),
            _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), k)};
}

struct Channels {
    W r, g, b;  // 32 bytes each, pixels in order
};

inline Channels Pixels(const Chroma& c, const uint8_t* y) {
    const Luma t = LumaTerms(_mm256_loadu_si256(reinterpret_cast<const W*>(y)));
    auto channel = [&](W lo, W hi) {
        return _mm256_packus_epi16(_mm256_add_epi16(t.lo, lo), _mm256_add_epi16(t.hi, hi));
    };
    return {channel(c.r_lo, c.r_hi), channel(c.g_lo, c.g_hi), channel(c.b_lo, c.b_hi)};
}

inline void StoreBgra(uint8_t* out, const Channels& p) {
    const W alpha = _mm256_set1_epi8(-1);
    const W bg_lo = _mm256_unpacklo_epi8(p.b, p.g);  // pixels 0-7, 16-23
    const W bg_hi = _mm256_unpackhi_epi8(p.b, p.g);  // pixels 8-15, 24-31
    const W ra_lo = _mm256_unpacklo_epi8(p.r, alpha);
    const W ra_hi = _mm256_unpackhi_epi8(p.r, alpha);
    const W q0 = _mm256_unpacklo_epi16(bg_lo, ra_lo);  // pixels 0-3, 16-19
    const W q1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);  // pixels 4-7, 20-23
    const W q2 = _mm256_unpacklo_epi16(bg_hi, ra_hi);  // pixels 8-11, 24-27
    const W q3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);  // pixels 12-15, 28-31
    W* o = reinterpret_cast<W*>(out);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(q0, q1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
    _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
}

// This level's kernels for the shared loops; what is left after the last
// group goes through the SSE2 entries.
using Kernels = RowKernels<kGroup, ChromaTerms, Pixels, StoreBgra, BgraRowsSse2, Span32Sse2>;

}  // namespace

void ColorDspInitAvx2(ColorDsp_t* dsp) {
    dsp->bgra_rows = BgraRowsInGroups<Kernels>;
    dsp->span32 = Span32InGroups<Kernels>;
}
