// Colour conversion with SSE2, 16 pixels (8 chroma samples) at a time.
//
// The packed sum of the tables and its guard-bit clamp equal a per-channel
// clamp of three small formulas (with t the luma term, cu and cv the chroma
// offsets clamped to -112..112):
//   R = t + ((409 cv + 128) >> 8), G = t + ((128 - 100 cu) >> 8) + ((128 - 208 cv) >> 8),
//   B = t + ((516 cu) >> 8), each clamped to 0..255.
// Here they run in 16-bit lanes, rewritten so that no product leaves 16
// bits: t = (298 (y - 16) + 1) >> 8 as a high multiply (see LumaTerms),
// (409 cv + 128) >> 8 = cv + ((153 cv + 128) >> 8) and (516 cu) >> 8 =
// 2 cu + (cu >> 6), all shifts arithmetic like the tables'. packuswb is the
// clamp. Pixels left over after the last whole group go through the C
// reference, which gives the same bytes.
#include <emmintrin.h>

#include "color/x86/ColorRowLoops.h"
#include "color/x86/ColorX86.h"

namespace {

using V = __m128i;

constexpr int kGroup = 16;  // pixels per step

// The chroma terms of eight chroma samples, one lane each.
// Each term doubled, one lane per pixel: lo for the first half of the
// pixels, hi for the second (as the luma widening lays them out).
struct Chroma {
    V r_lo, r_hi, g_lo, g_hi, b_lo, b_hi;
};

inline V LoadLow(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const V*>(p)); }
inline V Widen(V bytes) { return _mm_unpacklo_epi8(bytes, _mm_setzero_si128()); }

inline V ChromaOffset(V samples16) {
    const V c = _mm_sub_epi16(samples16, _mm_set1_epi16(128));
    return _mm_max_epi16(_mm_min_epi16(c, _mm_set1_epi16(112)), _mm_set1_epi16(-112));
}

inline Chroma ChromaTerms(const uint8_t* u, const uint8_t* v) {
    const V cu = ChromaOffset(Widen(LoadLow(u)));
    const V cv = ChromaOffset(Widen(LoadLow(v)));
    const V c128 = _mm_set1_epi16(128);
    const V r = _mm_add_epi16(
        cv, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(cv, _mm_set1_epi16(153)), c128), 8));
    const V gu = _mm_srai_epi16(_mm_sub_epi16(c128, _mm_mullo_epi16(cu, _mm_set1_epi16(100))), 8);
    const V gv = _mm_srai_epi16(_mm_sub_epi16(c128, _mm_mullo_epi16(cv, _mm_set1_epi16(208))), 8);
    const V b = _mm_add_epi16(_mm_add_epi16(cu, cu), _mm_srai_epi16(cu, 6));
    const V g = _mm_add_epi16(gu, gv);
    return {_mm_unpacklo_epi16(r, r), _mm_unpackhi_epi16(r, r), _mm_unpacklo_epi16(g, g),
            _mm_unpackhi_epi16(g, g), _mm_unpacklo_epi16(b, b), _mm_unpackhi_epi16(b, b)};
}

// The luma term of 16 samples, in two vectors of 16-bit lanes: the sample
// clamped to 16..235 and less 16 is d (0..219, formed on bytes), and
// (298 d + 1) >> 8 == (298 d) >> 8 because 298 d is even, which pmulhuw
// gives from d in the high byte of each lane: (256 d * 298) >> 16.
struct Luma {
    V lo, hi;
};

inline Luma LumaTerms(V ys) {
    const V d =
        _mm_min_epu8(_mm_subs_epu8(ys, _mm_set1_epi8(16)), _mm_set1_epi8(static_cast<char>(219)));
    const V zero = _mm_setzero_si128();
    const V k = _mm_set1_epi16(298);
    return {_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), k),
            _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), k)};
}

// Channels of 16 pixels as bytes.
struct Channels {
    V r, g, b;
};

// Chroma lanes 0..7 serve pixel pairs: lo holds pixels 0..7, hi 8..15.
inline Channels Pixels(const Chroma& c, const uint8_t* y) {
    const Luma t = LumaTerms(_mm_loadu_si128(reinterpret_cast<const V*>(y)));
    auto channel = [&](V lo, V hi) {
        return _mm_packus_epi16(_mm_add_epi16(t.lo, lo), _mm_add_epi16(t.hi, hi));
    };
    return {channel(c.r_lo, c.r_hi), channel(c.g_lo, c.g_hi), channel(c.b_lo, c.b_hi)};
}

// 16 pixels as bytes B, G, R, 255.
inline void StoreBgra(uint8_t* out, const Channels& p) {
    const V alpha = _mm_set1_epi8(-1);
    const V bg_lo = _mm_unpacklo_epi8(p.b, p.g);
    const V bg_hi = _mm_unpackhi_epi8(p.b, p.g);
    const V ra_lo = _mm_unpacklo_epi8(p.r, alpha);
    const V ra_hi = _mm_unpackhi_epi8(p.r, alpha);
    V* o = reinterpret_cast<V*>(out);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
}

// This level's kernels for the shared loops; what is left after the last
// group goes through the C reference.
using Kernels = RowKernels<kGroup, ChromaTerms, Pixels, StoreBgra, BgraRowsC, Span32C>;

}  // namespace

void BgraRowsSse2(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                  const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    BgraRowsInGroups<Kernels>(cc, y0, y1, u, v, d0, d1, width);
}

void Span32Sse2(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint32_t* out, int count, bool odd) {
    Span32InGroups<Kernels>(cc, y, u, v, out, count, odd);
}

namespace {

// A 16-bit layout in channel terms: each channel's byte shifted into place
// and masked, then the constant bits. The table's shifts are from packed-sum
// bit positions (R value at bit 22, G at 12, B at 2).
struct Layout16 {
    V r_left, r_right, g_left, g_right, b_left, b_right;
    V r_mask, g_mask, b_mask, fixed;
};

inline void ShiftCounts(int from_bit, unsigned shift, V* left, V* right) {
    const int offset = from_bit - static_cast<int>(shift);
    *left = _mm_cvtsi32_si128(offset > 0 ? offset : 0);
    *right = _mm_cvtsi32_si128(offset < 0 ? -offset : 0);
}

Layout16 ChannelLayout(const Rgb16Layout_t& l) {
    Layout16 c;
    ShiftCounts(22, l.r_shift, &c.r_left, &c.r_right);
    ShiftCounts(12, l.g_shift, &c.g_left, &c.g_right);
    ShiftCounts(2, l.b_shift, &c.b_left, &c.b_right);
    c.r_mask = _mm_set1_epi16(static_cast<short>(l.r_mask));
    c.g_mask = _mm_set1_epi16(static_cast<short>(l.g_mask));
    c.b_mask = _mm_set1_epi16(static_cast<short>(l.b_mask));
    c.fixed = _mm_set1_epi16(static_cast<short>(l.fixed));
    return c;
}

inline V Place(V channel16, V left, V right, V mask) {
    return _mm_and_si128(_mm_srl_epi16(_mm_sll_epi16(channel16, left), right), mask);
}

// Eight pixels (channels as 16-bit lanes) packed into one layout.
inline V Pack16(V r, V g, V b, const Layout16& l) {
    return _mm_or_si128(_mm_or_si128(Place(r, l.r_left, l.r_right, l.r_mask),
                                     Place(g, l.g_left, l.g_right, l.g_mask)),
                        _mm_or_si128(Place(b, l.b_left, l.b_right, l.b_mask), l.fixed));
}

inline void Store16(uint16_t* out, const Channels& p, const Layout16& l) {
    const V zero = _mm_setzero_si128();
    V* o = reinterpret_cast<V*>(out);
    _mm_storeu_si128(o, Pack16(_mm_unpacklo_epi8(p.r, zero), _mm_unpacklo_epi8(p.g, zero),
                               _mm_unpacklo_epi8(p.b, zero), l));
    _mm_storeu_si128(o + 1, Pack16(_mm_unpackhi_epi8(p.r, zero), _mm_unpackhi_epi8(p.g, zero),
                                   _mm_unpackhi_epi8(p.b, zero), l));
}

void Span16(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
            uint16_t* out, int count, bool odd, const Rgb16Layout_t& layout) {
    if (!Rgb16LayoutFitsLanes(layout)) {
        Span16C(cc, y, u, v, out, count, odd, layout);
        return;
    }
    if (odd && count > 0) {
        Span16C(cc, y++, u++, v++, out++, 1, true, layout);
        --count;
    }
    const Layout16 l = ChannelLayout(layout);
    int x = 0;
    for (; x + kGroup <= count; x += kGroup)
        Store16(out + x, Pixels(ChromaTerms(u + x / 2, v + x / 2), y + x), l);
    Span16C(cc, y + x, u + x / 2, v + x / 2, out + x, count - x, false, layout);
}

}  // namespace

void ColorDspInitSse2(ColorDsp_t* dsp) {
    dsp->bgra_rows = BgraRowsSse2;
    dsp->span32 = Span32Sse2;
    dsp->span16 = Span16;
}
