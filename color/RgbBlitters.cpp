#include "color/RgbBlitters.h"

#include <cstddef>
#include <cstdint>

#include "color/ColorDsp.h"
#include "color/DecompressContextRecord.h"

namespace {

constexpr uint32_t kMissing32 = 0xff000000u;  // opaque black
constexpr uint16_t kMissing16 = 0;

}  // namespace

// Any value other than 5 and 6 is treated as RGB555, as the adapter maps it.
Rgb16Layout_t Rgb16LayoutFor(EPixelFormat format) {
    switch (format) {
    case ePixelFormatRGB565:
        // Green keeps only five bits in a six-bit field; bit 5 stays 0.
        return {14, 0xf800u, 9, 0x07c0u, 5, 0x001fu, 0};
    case ePixelFormatARGB4444:
        return {18, 0x0f00u, 12, 0x00f0u, 6, 0x000fu, 0xf000u};
    default:
        return {15, 0x7c00u, 10, 0x03e0u, 5, 0x001fu, 0};
    }
}

namespace {

inline uint16_t Pack16(uint32_t s, const Rgb16Layout_t& l) {
    return static_cast<uint16_t>(((s >> l.r_shift) & l.r_mask) | ((s >> l.g_shift) & l.g_mask) |
                                 ((s >> l.b_shift) & l.b_mask) | l.fixed);
}

struct Pack32 {
    uint32_t operator()(uint32_t s) const { return PackedToArgb(s); }
};

struct PackTo16 {
    Rgb16Layout_t layout;
    uint16_t operator()(uint32_t s) const { return Pack16(s, layout); }
};

// Converts `count` pixels from luma `py` and chroma `pu`, `pv` on. Every
// pixel takes the chroma sample of its own column pair: an odd start converts
// one pixel alone, then pairs share one chroma sum, then a last odd pixel.
template <typename Pixel, typename Pack>
void ConvertRun(const ColorConverter_t* converter, const unsigned char* py, const unsigned char* pu,
                const unsigned char* pv, Pixel* out, int count, bool odd, Pack pack) {
    if (count < 1)
        return;
    if (odd) {
        *out++ = pack(PixelSum(converter, ChromaSum(converter, *pu++, *pv++), *py++));
        --count;
    }
    for (int pairs = count / 2; pairs > 0; --pairs) {
        const uint32_t c = ChromaSum(converter, *pu++, *pv++);
        out[0] = pack(PixelSum(converter, c, py[0]));
        out[1] = pack(PixelSum(converter, c, py[1]));
        py += 2;
        out += 2;
    }
    if (count & 1)
        *out = pack(PixelSum(converter, ChromaSum(converter, *pu, *pv), *py));
}

// Where pixel (col, row) of a span starts in the planes.
struct SpanStart {
    const unsigned char* y;
    const unsigned char* u;
    const unsigned char* v;
    bool odd;
};

SpanStart StartOf(int luma_stride, int chroma_stride, const unsigned char* y,
                  const unsigned char* u, const unsigned char* v, long col, long row) {
    const ptrdiff_t chroma = static_cast<ptrdiff_t>(row / 2) * chroma_stride + col / 2;
    return {y + static_cast<ptrdiff_t>(row) * luma_stride + col, u + chroma, v + chroma,
            (col & 1) != 0};
}

template <typename Pack>
auto ConvertOne(const ColorConverter_t* converter, int luma_stride, int chroma_stride,
                const unsigned char* y, const unsigned char* u, const unsigned char* v, long col,
                long row, Pack pack) {
    const ptrdiff_t chroma = static_cast<ptrdiff_t>(row / 2) * chroma_stride + col / 2;
    const uint32_t c = ChromaSum(converter, u[chroma], v[chroma]);
    return pack(PixelSum(converter, c, y[static_cast<ptrdiff_t>(row) * luma_stride + col]));
}

// The context's picture, or null when there is none yet.
const DecompressContext_t* WithPicture(void* context) {
    const auto* ctx = static_cast<const DecompressContext_t*>(context);
    if (ctx->planes == nullptr || ctx->planes->y_plane == nullptr)
        return nullptr;
    return ctx;
}

bool Inside(const DecompressContext_t* ctx, long col, long row) {
    return col >= 0 && col < ctx->width && row >= 0 && row < ctx->height;
}

// How a requested run of pixels splits into the parts left of, inside and
// right of the picture. A request from the host that strays outside the
// picture must not read beyond the planes; those pixels get the value of a
// missing picture instead.
struct SpanParts {
    int before;
    int inside;
    int after;
};

SpanParts SplitSpan(const DecompressContext_t* ctx, long col, long row, int count) {
    if (row < 0 || row >= ctx->height)
        return {0, 0, count};
    const int64_t first = col;
    const int64_t last = first + count;  // exclusive
    const int64_t lo = first < 0 ? 0 : first;
    const int64_t hi = last < ctx->width ? last : ctx->width;
    int before = static_cast<int>(first < 0 ? (-first < count ? -first : count) : 0);
    int inside = static_cast<int>(hi > lo ? hi - lo : 0);
    return {before, inside, count - before - inside};
}

template <typename Pixel>
void Fill(Pixel* out, int count, Pixel value) {
    for (int i = 0; i < count; ++i)
        out[i] = value;
}

// The course every run blit takes: nothing for a null context or an empty
// run, `missing` throughout before the first picture, and otherwise `missing`
// for the parts of the run outside the picture and convert(ctx, out, count,
// col) for the part inside.
template <typename Pixel, typename Convert>
int BlitRun(void* context, long col, long row, int count, Pixel* out, Pixel missing,
            Convert convert) {
    if (context == nullptr || count < 1)
        return 0;
    const DecompressContext_t* ctx = WithPicture(context);
    if (ctx == nullptr) {
        Fill(out, count, missing);
        return 0;
    }
    const SpanParts parts = SplitSpan(ctx, col, row, count);
    Fill(out, parts.before, missing);
    out += parts.before;
    if (parts.inside > 0)
        convert(ctx, out, parts.inside, col + parts.before);
    Fill(out + parts.inside, parts.after, missing);
    return 0;
}

// The same for one pixel: `missing` before the first picture and outside it.
template <typename Pixel, typename Convert>
int BlitPixel(void* context, long col, long row, Pixel* out, Pixel missing, Convert convert) {
    if (context == nullptr)
        return 0;
    const DecompressContext_t* ctx = WithPicture(context);
    *out = ctx == nullptr || !Inside(ctx, col, row) ? missing : convert(ctx);
    return 0;
}

}  // namespace

void Span32C(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
             uint32_t* out, int count, bool odd) {
    ConvertRun(cc, y, u, v, out, count, odd, Pack32{});
}

void Span16C(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
             uint16_t* out, int count, bool odd, const Rgb16Layout_t& layout) {
    ConvertRun(cc, y, u, v, out, count, odd, PackTo16{layout});
}

void ConvertCharYUV12ToRGBASpan(ColorConverter_t* converter, int /*width*/, int /*height*/,
                                int luma_stride, int chroma_stride, unsigned char* y,
                                unsigned char* u, unsigned char* v, uint32_t* out, int count,
                                long col, long row) {
    const SpanStart s = StartOf(luma_stride, chroma_stride, y, u, v, col, row);
    Span32C(converter, s.y, s.u, s.v, out, count, s.odd);
}

void ConvertCharYUV12ToRGB16Single(const ColorConverter_t* converter, int /*width*/,
                                   int /*height*/, int luma_stride, int chroma_stride,
                                   const unsigned char* y, const unsigned char* u,
                                   const unsigned char* v, uint16_t* out, long col, long row,
                                   EPixelFormat format) {
    *out = ConvertOne(converter, luma_stride, chroma_stride, y, u, v, col, row,
                      PackTo16{Rgb16LayoutFor(format)});
}

int BlitYUVto32(void* context, long col, long row, int count, uint32_t* out) {
    return BlitRun(context, col, row, count, out, kMissing32,
                   [row](const DecompressContext_t* ctx, uint32_t* dst, int n, long first) {
                       const FramePlanes_t* p = ctx->planes;
                       const SpanStart s = StartOf(ctx->luma_stride, ctx->chroma_stride, p->y_plane,
                                                   p->u_plane, p->v_plane, first, row);
                       ctx->color_dsp.span32(ctx->converter, s.y, s.u, s.v, dst, n, s.odd);
                   });
}

int BlitYUVto32Single(void* context, long col, long row, uint32_t* out) {
    return BlitPixel(context, col, row, out, kMissing32, [col, row](const DecompressContext_t* ctx) {
        const FramePlanes_t* p = ctx->planes;
        return ConvertOne(ctx->converter, ctx->luma_stride, ctx->chroma_stride, p->y_plane,
                          p->u_plane, p->v_plane, col, row, Pack32{});
    });
}

int BlitYUVto16(void* context, long col, long row, int count, uint16_t* out, EPixelFormat format) {
    const Rgb16Layout_t layout = Rgb16LayoutFor(format);
    return BlitRun(
        context, col, row, count, out, kMissing16,
        [row, &layout](const DecompressContext_t* ctx, uint16_t* dst, int n, long first) {
            const FramePlanes_t* p = ctx->planes;
            const SpanStart s = StartOf(ctx->luma_stride, ctx->chroma_stride, p->y_plane,
                                        p->u_plane, p->v_plane, first, row);
            ctx->color_dsp.span16(ctx->converter, s.y, s.u, s.v, dst, n, s.odd, layout);
        });
}

int BlitYUVto16Single(void* context, long col, long row, uint16_t* out, EPixelFormat format) {
    return BlitPixel(context, col, row, out, kMissing16,
                     [col, row, format](const DecompressContext_t* ctx) {
                         const FramePlanes_t* p = ctx->planes;
                         uint16_t pixel;
                         ConvertCharYUV12ToRGB16Single(ctx->converter, ctx->width, ctx->height,
                                                       ctx->luma_stride, ctx->chroma_stride,
                                                       p->y_plane, p->u_plane, p->v_plane, &pixel,
                                                       col, row, format);
                         return pixel;
                     });
}
