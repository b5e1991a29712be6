// NEON colour conversion: BGRA rows and the 32- and 16-bit spans. This
// unit alone is built with -mfpu=neon.
//
// A table lookup per sample has no vector form, so the channels are computed
// from the arithmetic the tables encode, which gives the same clamped bytes
// for every Y, U and V:
//   t = (298 * clamp(Y, 16, 235) - 4767) >> 8, cu/cv = clamp(U/V - 128, ±112)
//   R = sat(t + ((409 * cv + 128) >> 8))
//   G = sat(t + ((128 - 100 * cu) >> 8) + ((128 - 208 * cv) >> 8))
//   B = sat(t + ((516 * cu) >> 8))
// Products that would leave 16 bits are split into a multiple of 256, which
// passes the shift whole: 298a = 256a + 42a, 409c = 256c + 153c and
// 516c = 512c + 4c. Columns left over after the 16-pixel groups go through
// the tables one pixel at a time.
#include "color/arm/ColorNeon.h"

#include <arm_neon.h>

#include "color/ColorConverter.h"

namespace {

constexpr int kGroup = 16;  // pixels per vector step, 8 chroma samples

struct Chroma {
    int16x8_t r;
    int16x8_t g;
    int16x8_t b;
};

// The chroma terms of eight chroma samples.
inline Chroma ChromaTerms(const uint8_t* u, const uint8_t* v) {
    uint8x8_t lo = vdup_n_u8(16), hi = vdup_n_u8(240);
    int16x8_t cu = vreinterpretq_s16_u16(vsubl_u8(vmin_u8(vmax_u8(vld1_u8(u), lo), hi), vdup_n_u8(128)));
    int16x8_t cv = vreinterpretq_s16_u16(vsubl_u8(vmin_u8(vmax_u8(vld1_u8(v), lo), hi), vdup_n_u8(128)));
    int16x8_t k128 = vdupq_n_s16(128);
    Chroma c;
    c.r = vaddq_s16(cv, vshrq_n_s16(vmlaq_n_s16(k128, cv, 153), 8));
    c.g = vaddq_s16(vshrq_n_s16(vmlsq_n_s16(k128, cu, 100), 8),
                    vshrq_n_s16(vmlsq_n_s16(k128, cv, 208), 8));
    c.b = vaddq_s16(vshlq_n_s16(cu, 1), vshrq_n_s16(vshlq_n_s16(cu, 2), 8));
    return c;
}

// The luma term of eight samples.
inline int16x8_t LumaTerm(uint8x8_t y) {
    uint8x8_t a = vmin_u8(vmax_u8(y, vdup_n_u8(16)), vdup_n_u8(235));
    int16x8_t x = vsubq_s16(vreinterpretq_s16_u16(vmull_u8(a, vdup_n_u8(42))), vdupq_n_s16(4767));
    return vreinterpretq_s16_u16(vaddw_u8(vreinterpretq_u16_s16(vshrq_n_s16(x, 8)), a));
}

// Sixteen pixels of one row as eight column pairs: the even and the odd
// column of pair i share chroma lane i, so no lane needs duplicating.
struct Rgb {
    uint8x8x2_t r;  // val[0] pixels 0-7, val[1] pixels 8-15
    uint8x8x2_t g;
    uint8x8x2_t b;
};

inline uint8x8x2_t Channel(int16x8_t t_even, int16x8_t t_odd, int16x8_t term) {
    return vzip_u8(vqmovun_s16(vaddq_s16(t_even, term)), vqmovun_s16(vaddq_s16(t_odd, term)));
}

inline Rgb Pixels(const uint8_t* y, const Chroma& c) {
    uint8x8x2_t luma = vld2_u8(y);
    int16x8_t t_even = LumaTerm(luma.val[0]);
    int16x8_t t_odd = LumaTerm(luma.val[1]);
    return Rgb{Channel(t_even, t_odd, c.r), Channel(t_even, t_odd, c.g),
               Channel(t_even, t_odd, c.b)};
}

inline void StoreOpaque(uint8_t* dst, const Rgb& p) {
    uint8x8_t a = vdup_n_u8(255);
    vst4_u8(dst, (uint8x8x4_t{{p.b.val[0], p.g.val[0], p.r.val[0], a}}));
    vst4_u8(dst + 32, (uint8x8x4_t{{p.b.val[1], p.g.val[1], p.r.val[1], a}}));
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
// (Rgb16LayoutFitsLanes tells). The three layouts of the blitters are all of
// that kind; any other layout goes through the tables pixel by pixel.
constexpr int kRedPosition = 22;
constexpr int kGreenPosition = 12;
constexpr int kBluePosition = 2;

struct Layout16 {
    int16x8_t r_move, g_move, b_move;  // negative: right shifts
    uint16x8_t r_mask, g_mask, b_mask, fixed;
};

int16x8_t Move(int position, unsigned shift) {
    return vdupq_n_s16(static_cast<int16_t>(position - static_cast<int>(shift)));
}

Layout16 Prepare(const Rgb16Layout& l) {
    return Layout16{Move(kRedPosition, l.r_shift),
                    Move(kGreenPosition, l.g_shift),
                    Move(kBluePosition, l.b_shift),
                    vdupq_n_u16(static_cast<uint16_t>(l.r_mask)),
                    vdupq_n_u16(static_cast<uint16_t>(l.g_mask)),
                    vdupq_n_u16(static_cast<uint16_t>(l.b_mask)),
                    vdupq_n_u16(static_cast<uint16_t>(l.fixed))};
}

inline void Store16(uint16_t* out, uint8x8_t r, uint8x8_t g, uint8x8_t b, const Layout16& l) {
    uint16x8_t w = vorrq_u16(vandq_u16(vshlq_u16(vmovl_u8(r), l.r_move), l.r_mask), l.fixed);
    w = vorrq_u16(w, vandq_u16(vshlq_u16(vmovl_u8(g), l.g_move), l.g_mask));
    w = vorrq_u16(w, vandq_u16(vshlq_u16(vmovl_u8(b), l.b_move), l.b_mask));
    vst1q_u16(out, w);
}

inline uint16_t TablePixel16(uint32_t s, const Rgb16Layout& l) {
    return static_cast<uint16_t>(((s >> l.r_shift) & l.r_mask) | ((s >> l.g_shift) & l.g_mask) |
                                 ((s >> l.b_shift) & l.b_mask) | l.fixed);
}

// One row from an even column on: 16-pixel groups, then the rest through the
// tables.
void BgraRow(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
             uint8_t* dst, int width) {
    int i = 0;
    for (; i + kGroup <= width; i += kGroup)
        StoreOpaque(dst + 4 * i, Pixels(y + i, ChromaTerms(u + i / 2, v + i / 2)));
    for (; i < width; ++i)
        StoreBgraWord(dst + 4 * i, PackedToArgb(TablePixel(cc, y[i], u[i / 2], v[i / 2])));
}

void BgraRowPair(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                 const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    int i = 0;
    for (; i + kGroup <= width; i += kGroup) {
        Chroma c = ChromaTerms(u + i / 2, v + i / 2);
        StoreOpaque(d0 + 4 * i, Pixels(y0 + i, c));
        StoreOpaque(d1 + 4 * i, Pixels(y1 + i, c));
    }
    BgraRow(cc, y0 + i, u + i / 2, v + i / 2, d0 + 4 * i, width - i);
    BgraRow(cc, y1 + i, u + i / 2, v + i / 2, d1 + 4 * i, width - i);
}

void Span32Even(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u,
                const uint8_t* v, uint32_t* out, int count) {
    int i = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (; i + kGroup <= count; i += kGroup)
        StoreOpaque(bytes + 4 * i, Pixels(y + i, ChromaTerms(u + i / 2, v + i / 2)));
    for (; i < count; ++i)
        out[i] = PackedToArgb(TablePixel(cc, y[i], u[i / 2], v[i / 2]));
}

void Span16Even(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u,
                const uint8_t* v, uint16_t* out, int count, const Rgb16Layout& layout) {
    int i = 0;
    if (count >= kGroup && Rgb16LayoutFitsLanes(layout)) {
        const Layout16 l = Prepare(layout);
        for (; i + kGroup <= count; i += kGroup) {
            Rgb p = Pixels(y + i, ChromaTerms(u + i / 2, v + i / 2));
            Store16(out + i, p.r.val[0], p.g.val[0], p.b.val[0], l);
            Store16(out + i + 8, p.r.val[1], p.g.val[1], p.b.val[1], l);
        }
    }
    for (; i < count; ++i)
        out[i] = TablePixel16(TablePixel(cc, y[i], u[i / 2], v[i / 2]), layout);
}

}  // namespace

void BgraRowsNeon(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                  const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    if (y1 != nullptr)
        BgraRowPair(cc, y0, y1, u, v, d0, d1, width);
    else
        BgraRow(cc, y0, u, v, d0, width);
}

// With `odd`, the first pixel is the second of its column pair and has its
// chroma sample to itself; the pairs start after it.
void Span32Neon(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint32_t* out, int count, bool odd) {
    if (odd && count > 0) {
        *out++ = PackedToArgb(TablePixel(cc, *y++, *u++, *v++));
        --count;
    }
    Span32Even(cc, y, u, v, out, count);
}

void Span16Neon(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint16_t* out, int count, bool odd, const Rgb16Layout& layout) {
    if (odd && count > 0) {
        *out++ = TablePixel16(TablePixel(cc, *y++, *u++, *v++), layout);
        --count;
    }
    Span16Even(cc, y, u, v, out, count, layout);
}
