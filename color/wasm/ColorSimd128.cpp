// WebAssembly SIMD128 colour conversion: BGRA rows and the 32- and 16-bit
// spans.
//
// A table lookup per sample has no vector form, so the channels are computed
// from the arithmetic the tables encode, which gives the same clamped bytes
// for every Y, U and V:
//   t = (298 * clamp(Y, 16, 235) - 4767) >> 8, cu/cv = clamp(U/V - 128, ±112)
//   R = sat(t + ((409 * cv + 128) >> 8))
//   G = sat(t + ((128 - 100 * cu) >> 8) + ((128 - 208 * cv) >> 8))
//   B = sat(t + ((516 * cu) >> 8))
// With a = clamp(Y, 16, 235) - 16 in 0..219, 298 * Y - 4767 = 298 * a + 1,
// and as 298 * a is even the 1 never carries into bit 8:
// t = a + ((42 * a) >> 8), a byte (at most 254).
// The chroma products are rounding Q15 multiplies whose factor carries the
// divisor: q15mulr(x, k) = (x * k + 2^14) >> 15, so (409 * cv + 128) >> 8 =
// q15mulr(2 * cv, 409 * 64), (128 - 100 * cu) >> 8 = q15mulr(cu, -100 * 128),
// (128 - 208 * cv) >> 8 = q15mulr(cv, -208 * 128), and (516 * cu) >> 8 =
// 2 * cu + (cu >> 6). Each chroma term d (|d| <= 226) is kept as two bytes,
// p = max(d, 0) and n = max(-d, 0), one of them zero, so that
// sat(t + d) = (t +sat p) -sat n in byte lanes, sixteen pixels at a time.
// Columns left over after the 16-pixel groups go through the tables one
// pixel at a time.
#include "color/wasm/ColorSimd128.h"

#include <wasm_simd128.h>

#include "color/ColorConverter.h"

namespace {

constexpr int kGroup = 16;  // pixels per vector step, 8 chroma samples

// One chroma term of eight samples as the bytes added and subtracted for the
// sixteen pixels sharing them, each byte twice (pixel order).
struct Term {
    v128_t add;
    v128_t sub;
};

// Lane i of d, 0..255, into bytes 2i and 2i + 1.
inline v128_t Twice(v128_t d) { return wasm_v128_or(d, wasm_i16x8_shl(d, 8)); }

inline Term Split(v128_t d) {
    const v128_t p = wasm_i16x8_max(d, wasm_i16x8_splat(0));
    return Term{Twice(p), Twice(wasm_i16x8_sub(p, d))};
}

struct Chroma {
    Term r;
    Term g;
    Term b;
};

// The chroma terms of eight chroma samples.
inline Chroma ChromaTerms(const uint8_t* u, const uint8_t* v) {
    const v128_t lo = wasm_u8x16_splat(16);
    const v128_t hi = wasm_u8x16_splat(240);
    const v128_t k128 = wasm_i16x8_splat(128);
    const v128_t u8 = wasm_u8x16_min(wasm_u8x16_max(wasm_v128_load64_zero(u), lo), hi);
    const v128_t v8 = wasm_u8x16_min(wasm_u8x16_max(wasm_v128_load64_zero(v), lo), hi);
    const v128_t cu = wasm_i16x8_sub(wasm_u16x8_extend_low_u8x16(u8), k128);
    const v128_t cv = wasm_i16x8_sub(wasm_u16x8_extend_low_u8x16(v8), k128);
    const v128_t r = wasm_i16x8_q15mulr_sat(wasm_i16x8_add(cv, cv), wasm_i16x8_splat(409 * 64));
    const v128_t g = wasm_i16x8_add(wasm_i16x8_q15mulr_sat(cu, wasm_i16x8_splat(-100 * 128)),
                                    wasm_i16x8_q15mulr_sat(cv, wasm_i16x8_splat(-208 * 128)));
    const v128_t b = wasm_i16x8_add(wasm_i16x8_add(cu, cu), wasm_i16x8_shr(cu, 6));
    return Chroma{Split(r), Split(g), Split(b)};
}

// The luma term of sixteen samples: the high bytes of the products 42 * a,
// gathered in pixel order, added to a.
inline v128_t LumaTerm(v128_t y) {
    const v128_t a = wasm_u8x16_sub_sat(wasm_u8x16_min(y, wasm_u8x16_splat(235)), wasm_u8x16_splat(16));
    const v128_t k42 = wasm_i16x8_splat(42);
    const v128_t low = wasm_i16x8_mul(wasm_u16x8_extend_low_u8x16(a), k42);
    const v128_t high = wasm_i16x8_mul(wasm_u16x8_extend_high_u8x16(a), k42);
    const v128_t f = wasm_i8x16_shuffle(low, high, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25,
                                        27, 29, 31);
    return wasm_i8x16_add(a, f);
}

inline v128_t Channel(v128_t t, const Term& d) {
    return wasm_u8x16_sub_sat(wasm_u8x16_add_sat(t, d.add), d.sub);
}

// Sixteen pixels' channels, each in pixel order.
struct Pixels {
    v128_t b, g, r;
};

inline Pixels Convert(v128_t t, const Chroma& c) {
    return Pixels{Channel(t, c.b), Channel(t, c.g), Channel(t, c.r)};
}

// Sixteen pixels as bytes B, G, R, A (alpha 255) at dst.
inline void StoreOpaque(uint8_t* dst, const Pixels& p) {
    const v128_t a = wasm_u8x16_splat(255);
    const v128_t bg_lo = wasm_i8x16_shuffle(p.b, p.g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                            22, 7, 23);
    const v128_t bg_hi = wasm_i8x16_shuffle(p.b, p.g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                            29, 14, 30, 15, 31);
    const v128_t ra_lo = wasm_i8x16_shuffle(p.r, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6,
                                            22, 7, 23);
    const v128_t ra_hi = wasm_i8x16_shuffle(p.r, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                            29, 14, 30, 15, 31);
    wasm_v128_store(dst, wasm_i16x8_shuffle(bg_lo, ra_lo, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(dst + 16, wasm_i16x8_shuffle(bg_lo, ra_lo, 4, 12, 5, 13, 6, 14, 7, 15));
    wasm_v128_store(dst + 32, wasm_i16x8_shuffle(bg_hi, ra_hi, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(dst + 48, wasm_i16x8_shuffle(bg_hi, ra_hi, 4, 12, 5, 13, 6, 14, 7, 15));
}

inline Pixels Group(const uint8_t* y, const uint8_t* u, const uint8_t* v) {
    return Convert(LumaTerm(wasm_v128_load(y)), ChromaTerms(u, v));
}

inline void StoreBgraWord(uint8_t* p, uint32_t argb) {
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

// One pixel through the tables, for the columns after the last group.
inline uint32_t TablePixel(const ColorConverter_t* cc, uint8_t y, uint8_t u, uint8_t v) {
    return PixelSum(cc, ChromaSum(cc, u, v), y);
}

// A 16-bit layout applied to eight pixels. Each of its steps
// (s >> shift) & mask takes bits of the packed sum; when every mask keeps
// value bits of its own channel only (never a guard bit, which clamping may
// set) and no channel moves up by more than 8, a step is the clamped channel
// moved by (position - shift) and masked, which runs in 16-bit lanes
// (Rgb16LayoutFitsLanes tells). Any other layout goes through the tables
// pixel by pixel.
constexpr int kRedPosition = 22;
constexpr int kGreenPosition = 12;
constexpr int kBluePosition = 2;

struct Field {
    int move;  // negative: a right shift
    v128_t mask;
};

Field MakeField(int position, unsigned shift, uint32_t mask) {
    return Field{position - static_cast<int>(shift), wasm_i16x8_splat(static_cast<int16_t>(mask))};
}

inline v128_t Place(v128_t channel, const Field& f) {
    const v128_t moved = f.move >= 0 ? wasm_i16x8_shl(channel, f.move)
                                     : wasm_u16x8_shr(channel, -f.move);
    return wasm_v128_and(moved, f.mask);
}

struct Layout16 {
    Field r, g, b;
    v128_t fixed;
};

Layout16 Prepare(const Rgb16Layout_t& l) {
    return Layout16{MakeField(kRedPosition, l.r_shift, l.r_mask),
                    MakeField(kGreenPosition, l.g_shift, l.g_mask),
                    MakeField(kBluePosition, l.b_shift, l.b_mask),
                    wasm_i16x8_splat(static_cast<int16_t>(l.fixed))};
}

inline v128_t Pack16(v128_t r, v128_t g, v128_t b, const Layout16& l) {
    return wasm_v128_or(wasm_v128_or(Place(r, l.r), Place(g, l.g)),
                        wasm_v128_or(Place(b, l.b), l.fixed));
}

inline uint16_t TablePixel16(uint32_t s, const Rgb16Layout_t& l) {
    return static_cast<uint16_t>(((s >> l.r_shift) & l.r_mask) | ((s >> l.g_shift) & l.g_mask) |
                                 ((s >> l.b_shift) & l.b_mask) | l.fixed);
}

// One row from an even column on: 16-pixel groups, then the rest through the
// tables.
void BgraRow(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
             uint8_t* dst, int width) {
    int i = 0;
    for (; i + kGroup <= width; i += kGroup)
        StoreOpaque(dst + 4 * i, Group(y + i, u + i / 2, v + i / 2));
    for (; i < width; ++i)
        StoreBgraWord(dst + 4 * i, PackedToArgb(TablePixel(cc, y[i], u[i / 2], v[i / 2])));
}

// Two rows sharing their chroma row: the chroma terms are made once a group.
void BgraRowPair(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                 const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    int i = 0;
    for (; i + kGroup <= width; i += kGroup) {
        const Chroma c = ChromaTerms(u + i / 2, v + i / 2);
        StoreOpaque(d0 + 4 * i, Convert(LumaTerm(wasm_v128_load(y0 + i)), c));
        StoreOpaque(d1 + 4 * i, Convert(LumaTerm(wasm_v128_load(y1 + i)), c));
    }
    if (i == width)
        return;
    BgraRow(cc, y0 + i, u + i / 2, v + i / 2, d0 + 4 * i, width - i);
    BgraRow(cc, y1 + i, u + i / 2, v + i / 2, d1 + 4 * i, width - i);
}

void BgraRows(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
              const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    if (y1 != nullptr)
        BgraRowPair(cc, y0, y1, u, v, d0, d1, width);
    else
        BgraRow(cc, y0, u, v, d0, width);
}

void Span32Even(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u,
                const uint8_t* v, uint32_t* out, int count) {
    int i = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (; i + kGroup <= count; i += kGroup)
        StoreOpaque(bytes + 4 * i, Group(y + i, u + i / 2, v + i / 2));
    for (; i < count; ++i)
        out[i] = PackedToArgb(TablePixel(cc, y[i], u[i / 2], v[i / 2]));
}

void Span16Even(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint16_t* out, int count, const Rgb16Layout_t& layout) {
    int i = 0;
    if (count >= kGroup && Rgb16LayoutFitsLanes(layout)) {
        const Layout16 l = Prepare(layout);
        for (; i + kGroup <= count; i += kGroup) {
            const Pixels p = Group(y + i, u + i / 2, v + i / 2);
            wasm_v128_store(out + i, Pack16(wasm_u16x8_extend_low_u8x16(p.r),
                                            wasm_u16x8_extend_low_u8x16(p.g),
                                            wasm_u16x8_extend_low_u8x16(p.b), l));
            wasm_v128_store(out + i + 8, Pack16(wasm_u16x8_extend_high_u8x16(p.r),
                                                wasm_u16x8_extend_high_u8x16(p.g),
                                                wasm_u16x8_extend_high_u8x16(p.b), l));
        }
    }
    for (; i < count; ++i)
        out[i] = TablePixel16(TablePixel(cc, y[i], u[i / 2], v[i / 2]), layout);
}

// With `odd`, the first pixel is the second of its column pair and has its
// chroma sample to itself; the pairs start after it.
void Span32(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
            uint32_t* out, int count, bool odd) {
    if (odd && count > 0) {
        *out++ = PackedToArgb(TablePixel(cc, *y++, *u++, *v++));
        --count;
    }
    Span32Even(cc, y, u, v, out, count);
}

void Span16(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
            uint16_t* out, int count, bool odd, const Rgb16Layout_t& layout) {
    if (odd && count > 0) {
        *out++ = TablePixel16(TablePixel(cc, *y++, *u++, *v++), layout);
        --count;
    }
    Span16Even(cc, y, u, v, out, count, layout);
}

}  // namespace

void ColorDspInitSimd128(ColorDsp_t* dsp) {
    dsp->bgra_rows = BgraRows;
    dsp->span32 = Span32;
    dsp->span16 = Span16;
}
