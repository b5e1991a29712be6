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
// With a = clamp(Y, 16, 235) - 16 in 0..219, 298 * Y - 4767 = 298 * a + 1,
// and as 298 * a is even the 1 never carries into bit 8:
// t = a + ((42 * a) >> 8), a byte (at most 254).
// The chroma products are rounding (or truncating) doubling high halves
// whose factor carries the divisor: vqrdmulh(x, k) = (x * k + 2^14) >> 15, so
// (409 * cv + 128) >> 8 = vqrdmulh(2 * cv, 409 * 64), (128 - 100 * cu) >> 8 =
// vqrdmulh(cu, -100 * 128), (128 - 208 * cv) >> 8 = vqrdmulh(cv, -208 * 128),
// and (516 * cu) >> 8 = 2 * cu + (cu >> 6). Each chroma term d (|d| <= 226)
// is kept as two bytes, p = max(d, 0) and n = max(-d, 0), one of them zero,
// so that sat(t + d) = (t +sat p) -sat n in byte lanes, sixteen pixels at a
// time. Columns left over after the 16-pixel groups go through the tables
// one pixel at a time.
#include "color/arm/ColorNeon.h"

#include <arm_neon.h>

#include "color/ColorConverter.h"

namespace {

constexpr int kGroup = 16;  // pixels per vector step, 8 chroma samples

// One chroma term of eight samples as the bytes added and subtracted for the
// sixteen pixels sharing them, each byte twice (pixel order).
struct Term {
    uint8x16_t add;
    uint8x16_t sub;
};

// Lane i of d, 0..255, into bytes 2i and 2i + 1.
inline uint8x16_t Twice(int16x8_t d) {
    uint16x8_t x = vreinterpretq_u16_s16(d);
    return vreinterpretq_u8_u16(vsliq_n_u16(x, x, 8));
}

// max(d, 0) is d shifted left by 0 with unsigned saturation.
inline Term Split(int16x8_t d) {
    int16x8_t p = vreinterpretq_s16_u16(vqshluq_n_s16(d, 0));
    return Term{Twice(p), Twice(vsubq_s16(p, d))};
}

struct Chroma {
    Term r;
    Term g;
    Term b;
};

// The chroma terms of eight chroma samples.
inline Chroma ChromaTerms(const uint8_t* u, const uint8_t* v) {
    uint8x16_t uv = vcombine_u8(vld1_u8(u), vld1_u8(v));
    uv = vminq_u8(vmaxq_u8(uv, vdupq_n_u8(16)), vdupq_n_u8(240));
    uint8x8_t k128 = vdup_n_u8(128);
    int16x8_t cu = vreinterpretq_s16_u16(vsubl_u8(vget_low_u8(uv), k128));
    int16x8_t cv = vreinterpretq_s16_u16(vsubl_u8(vget_high_u8(uv), k128));
    const int16x4_t k = {409 * 64, -100 * 128, -208 * 128, 0};
    int16x8_t r = vqrdmulhq_lane_s16(vaddq_s16(cv, cv), k, 0);
    int16x8_t g = vaddq_s16(vqrdmulhq_lane_s16(cu, k, 1), vqrdmulhq_lane_s16(cv, k, 2));
    int16x8_t b = vsraq_n_s16(vaddq_s16(cu, cu), cu, 6);
    return Chroma{Split(r), Split(g), Split(b)};
}

// The luma term of sixteen samples: the high bytes of the products 42 * a,
// gathered in pixel order, added to a.
inline uint8x16_t LumaTerm(uint8x16_t y) {
    uint8x16_t a = vqsubq_u8(vminq_u8(y, vdupq_n_u8(235)), vdupq_n_u8(16));
    uint8x8_t k42 = vdup_n_u8(42);
    uint8x16x2_t f = vuzpq_u8(vreinterpretq_u8_u16(vmull_u8(vget_low_u8(a), k42)),
                              vreinterpretq_u8_u16(vmull_u8(vget_high_u8(a), k42)));
    return vaddq_u8(a, f.val[1]);
}

inline uint8x16_t Channel(uint8x16_t t, const Term& d) {
    return vqsubq_u8(vqaddq_u8(t, d.add), d.sub);
}

// Sixteen pixels of one row from their luma terms, channels in pixel order:
// B, G, R and alpha 255.
inline uint8x16x4_t Pixels(uint8x16_t t, const Chroma& c) {
    uint8x16x4_t p;
    p.val[0] = Channel(t, c.b);
    p.val[1] = Channel(t, c.g);
    p.val[2] = Channel(t, c.r);
    p.val[3] = vdupq_n_u8(255);
    return p;
}

// The same pixels for other luma terms, alpha kept.
inline void Recolour(uint8x16x4_t& p, uint8x16_t t, const Chroma& c) {
    p.val[0] = Channel(t, c.b);
    p.val[1] = Channel(t, c.g);
    p.val[2] = Channel(t, c.r);
}

inline uint8x16x4_t Pixels(const uint8_t* y, const Chroma& c) {
    return Pixels(LumaTerm(vld1q_u8(y)), c);
}

inline void StoreOpaque(uint8_t* dst, const uint8x16x4_t& p) {
    vst4q_u8(dst, p);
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

Layout16 Prepare(const Rgb16Layout_t& l) {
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
        StoreOpaque(dst + 4 * i, Pixels(y + i, ChromaTerms(u + i / 2, v + i / 2)));
    for (; i < width; ++i)
        StoreBgraWord(dst + 4 * i, PackedToArgb(TablePixel(cc, y[i], u[i / 2], v[i / 2])));
}

#if defined(__aarch64__)
inline uint8_t* Moved(uint8_t* p, uintptr_t step) {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) + step);
}

// The 16-pixel groups of a row pair. Both rows' luma terms come before the
// chroma terms, so that few vectors are live at once.
void BgraGroupPairs(const uint8_t*& y0, const uint8_t*& y1, const uint8_t*& u, const uint8_t*& v,
                    uint8_t*& d0, uint8_t*& d1, int groups) {
    // The second row's output is reached from the first's, which saves a
    // pointer step per group; the distance is taken as integers, as the rows
    // need not lie in one array.
    const uintptr_t d_step = reinterpret_cast<uintptr_t>(d1) - reinterpret_cast<uintptr_t>(d0);
    for (; groups > 0; --groups) {
        uint8x16_t t0 = LumaTerm(vld1q_u8(y0));
        uint8x16_t t1 = LumaTerm(vld1q_u8(y1));
        Chroma c = ChromaTerms(u, v);
        uint8x16x4_t p = Pixels(t0, c);
        StoreOpaque(d0, p);
        Recolour(p, t1, c);
        StoreOpaque(Moved(d0, d_step), p);
        y0 += kGroup;
        y1 += kGroup;
        u += kGroup / 2;
        v += kGroup / 2;
        d0 += 4 * kGroup;
    }
    d1 = Moved(d0, d_step);
}
#else
// The same steps in one block of instructions on 32-bit ARM, where the
// sixteen q registers hold exactly what a group pair needs and the compiler
// would make some constants again in every group: q15 alpha, q11 16, q10
// 219, q9 224, d16 42, d17 112, d6 the chroma factors; the chroma terms'
// bytes to add and subtract in q0 and q5 (blue), q2 and q4 (green), q1 and
// q7 (red); each row's luma term in q6 and its pixels in q12 to q14. The
// chroma clamp shares the luma's 16: clamp(x, 16, 240) - 128 is
// min(x -sat 16, 224) - 112.
const int16_t kChromaFactors[4] = {409 * 64, -100 * 128, -208 * 128, 0};

void BgraGroupPairs(const uint8_t*& y0, const uint8_t*& y1, const uint8_t*& u, const uint8_t*& v,
                    uint8_t*& d0, uint8_t*& d1, int groups) {
    if (groups <= 0)
        return;
// One row of a group pair: luma from `y`, pixels to `dst` (operands).
#define QV_BGRA_ROW(y, dst)             \
    "vld1.8 {d24, d25}, " y             \
    "\n\t"                              \
    "vqsub.u8 q12, q12, q11\n\t"        \
    "vmin.u8 q12, q12, q10\n\t"         \
    "vmull.u8 q13, d24, d16\n\t"        \
    "vmull.u8 q14, d25, d16\n\t"        \
    "vuzp.8 q13, q14\n\t"               \
    "vadd.i8 q6, q12, q14\n\t"          \
    "vqadd.u8 q12, q6, q0\n\t"          \
    "vqadd.u8 q13, q6, q2\n\t"          \
    "vqadd.u8 q14, q6, q1\n\t"          \
    "vqsub.u8 q12, q12, q5\n\t"         \
    "vqsub.u8 q13, q13, q4\n\t"         \
    "vqsub.u8 q14, q14, q7\n\t"         \
    "vst4.8 {d24, d26, d28, d30}, " dst \
    "\n\t"                              \
    "vst4.8 {d25, d27, d29, d31}, " dst "\n\t"
// One group pair: its chroma terms, then both rows.
#define QV_BGRA_GROUP                                            \
    "vld1.8 {d0}, [%[u]]!\n\t"                                   \
    "vld1.8 {d1}, [%[v]]!\n\t"                                   \
    "vqsub.u8 q0, q0, q11\n\t"                                   \
    "vmin.u8 q0, q0, q9\n\t"                                     \
    "vsubl.u8 q1, d0, d17\n\t"                                   \
    "vsubl.u8 q2, d1, d17\n\t"                                   \
    "vadd.i16 q7, q2, q2\n\t"                                    \
    "vqrdmulh.s16 q4, q1, d6[1]\n\t"                             \
    "vqrdmulh.s16 q5, q2, d6[2]\n\t"                             \
    "vqrdmulh.s16 q7, q7, d6[0]\n\t"                             \
    "vadd.i16 q4, q4, q5\n\t"                                    \
    "vadd.i16 q5, q1, q1\n\t"                                    \
    "vsra.s16 q5, q1, #6\n\t"                                    \
    "vqshlu.s16 q1, q7, #0\n\t"                                  \
    "vqshlu.s16 q2, q4, #0\n\t"                                  \
    "vqshlu.s16 q0, q5, #0\n\t"                                  \
    "vsub.i16 q7, q1, q7\n\t"                                    \
    "vsub.i16 q4, q2, q4\n\t"                                    \
    "vsub.i16 q5, q0, q5\n\t"                                    \
    "vsli.16 q1, q1, #8\n\t"                                     \
    "vsli.16 q2, q2, #8\n\t"                                     \
    "vsli.16 q0, q0, #8\n\t"                                     \
    "vsli.16 q7, q7, #8\n\t"                                     \
    "vsli.16 q4, q4, #8\n\t"                                     \
    "vsli.16 q5, q5, #8\n\t" QV_BGRA_ROW("[%[y0]]!", "[%[d0]]!") \
        QV_BGRA_ROW("[%[y1]]!", "[%[d1]]!")
    // Two group pairs per turn of the loop; an odd count enters at the
    // second, and an even one counts one turn less, as the loop ends when
    // the count goes below zero.
    asm volatile(
        "vmov.i8 q15, #255\n\t"
        "vmov.i8 q11, #16\n\t"
        "vmov.i8 q10, #219\n\t"
        "vmov.i8 q9, #224\n\t"
        "vmov.i8 d16, #42\n\t"
        "vmov.i8 d17, #112\n\t"
        "vld1.16 {d6}, [%[k]]\n\t"
        "lsrs %[groups], %[groups], #1\n\t"
        "bcs 2f\n\t"
        "sub %[groups], %[groups], #1\n\t"
        "1:\n\t" QV_BGRA_GROUP "2:\n\t" QV_BGRA_GROUP
        "subs %[groups], %[groups], #1\n\t"
        "bpl 1b\n\t"
        : [y0] "+r"(y0), [y1] "+r"(y1), [u] "+r"(u), [v] "+r"(v), [d0] "+r"(d0), [d1] "+r"(d1),
          [groups] "+r"(groups)
        : [k] "r"(kChromaFactors)
        : "cc", "memory", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11",
          "d12", "d13", "d14", "d15", "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24",
          "d25", "d26", "d27", "d28", "d29", "d30", "d31");
#undef QV_BGRA_GROUP
#undef QV_BGRA_ROW
}
#endif

// A row pair: the 16-pixel groups, then the columns after them through the
// tables.
void BgraRowPair(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                 const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    BgraGroupPairs(y0, y1, u, v, d0, d1, width / kGroup);
    if (width % kGroup == 0)
        return;
    width %= kGroup;
    BgraRow(cc, y0, u, v, d0, width);
    BgraRow(cc, y1, u, v, d1, width);
}

void Span32Even(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint32_t* out, int count) {
    int i = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (; i + kGroup <= count; i += kGroup)
        StoreOpaque(bytes + 4 * i, Pixels(y + i, ChromaTerms(u + i / 2, v + i / 2)));
    for (; i < count; ++i)
        out[i] = PackedToArgb(TablePixel(cc, y[i], u[i / 2], v[i / 2]));
}

void Span16Even(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                uint16_t* out, int count, const Rgb16Layout_t& layout) {
    int i = 0;
    if (count >= kGroup && Rgb16LayoutFitsLanes(layout)) {
        const Layout16 l = Prepare(layout);
        for (; i + kGroup <= count; i += kGroup) {
            uint8x16x4_t p = Pixels(y + i, ChromaTerms(u + i / 2, v + i / 2));
            Store16(out + i, vget_low_u8(p.val[2]), vget_low_u8(p.val[1]),
                    vget_low_u8(p.val[0]), l);
            Store16(out + i + 8, vget_high_u8(p.val[2]), vget_high_u8(p.val[1]),
                    vget_high_u8(p.val[0]), l);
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
                uint16_t* out, int count, bool odd, const Rgb16Layout_t& layout) {
    if (odd && count > 0) {
        *out++ = TablePixel16(TablePixel(cc, *y++, *u++, *v++), layout);
        --count;
    }
    Span16Even(cc, y, u, v, out, count, layout);
}
