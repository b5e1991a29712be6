#include "color/RgbBlitters.h"

#include <cstddef>
#include <cstdint>

#include "color/DecompressContextRecord.h"

namespace {

constexpr uint32_t kMissing32 = 0xff000000u;  // opaque black
constexpr uint16_t kMissing16 = 0;

// A 16-bit layout as three mask-and-shift steps taken straight from a packed
// sum (R value in bits 29..22, G in 19..12, B in 9..2), plus constant bits.
// Picking one of these per call keeps the per-pixel work free of branches on
// the format.
struct Rgb16Layout {
    unsigned r_shift;
    uint32_t r_mask;
    unsigned g_shift;
    uint32_t g_mask;
    unsigned b_shift;
    uint32_t b_mask;
    uint32_t fixed;
};

// Any value other than 5 and 6 is treated as RGB555, as the adapter maps it.
Rgb16Layout LayoutFor(EPixelFormat format) {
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

inline uint16_t Pack16(uint32_t s, const Rgb16Layout& l) {
    return static_cast<uint16_t>(((s >> l.r_shift) & l.r_mask) | ((s >> l.g_shift) & l.g_mask) |
                                 ((s >> l.b_shift) & l.b_mask) | l.fixed);
}

struct Pack32 {
    uint32_t operator()(uint32_t s) const { return PackedToArgb(s); }
};

struct PackTo16 {
    Rgb16Layout layout;
    uint16_t operator()(uint32_t s) const { return Pack16(s, layout); }
};

// Converts `count` >= 1 pixels of row `row` from column `col` on. Every pixel
// takes the chroma sample of its own column pair: an odd start converts one
// pixel alone, then pairs share one chroma sum, then a last odd pixel.
template <typename Pixel, typename Pack>
void ConvertSpan(const ColorConverter_t* converter, int luma_stride, int chroma_stride,
                 const unsigned char* y, const unsigned char* u, const unsigned char* v,
                 Pixel* out, int count, long col, long row, Pack pack) {
    const unsigned char* py = y + static_cast<ptrdiff_t>(row) * luma_stride + col;
    const ptrdiff_t chroma = static_cast<ptrdiff_t>(row / 2) * chroma_stride + col / 2;
    const unsigned char* pu = u + chroma;
    const unsigned char* pv = v + chroma;
    if (col & 1) {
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

// Fills the parts of a span outside the picture with `missing` and hands the
// part inside to convert(out, count, col).
template <typename Pixel, typename Convert>
void BlitSpan(const DecompressContext_t* ctx, long col, long row, int count, Pixel* out,
              Pixel missing, Convert convert) {
    const SpanParts parts = SplitSpan(ctx, col, row, count);
    Fill(out, parts.before, missing);
    out += parts.before;
    if (parts.inside > 0)
        convert(out, parts.inside, col + parts.before);
    Fill(out + parts.inside, parts.after, missing);
}

}  // namespace

uint16_t PackRgb16(unsigned r, unsigned g, unsigned b, EPixelFormat format) {
    switch (format) {
    case ePixelFormatRGB565:
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
    case ePixelFormatARGB4444:
        return static_cast<uint16_t>(0xf000u | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    default:
        return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    }
}

void ConvertCharYUV12ToRGBASpan(ColorConverter_t* converter, int /*width*/, int /*height*/,
                                int luma_stride, int chroma_stride, unsigned char* y,
                                unsigned char* u, unsigned char* v, uint32_t* out, int count,
                                long col, long row) {
    if (count < 1)
        return;
    ConvertSpan(converter, luma_stride, chroma_stride, y, u, v, out, count, col, row, Pack32{});
}

void ConvertCharYUV12ToRGB16Single(const ColorConverter_t* converter, int /*width*/,
                                   int /*height*/, int luma_stride, int chroma_stride,
                                   const unsigned char* y, const unsigned char* u,
                                   const unsigned char* v, uint16_t* out, long col, long row,
                                   EPixelFormat format) {
    *out = ConvertOne(converter, luma_stride, chroma_stride, y, u, v, col, row,
                      PackTo16{LayoutFor(format)});
}

int BlitYUVto32(void* context, long col, long row, int count, uint32_t* out) {
    if (context == nullptr || count < 1)
        return 0;
    const DecompressContext_t* ctx = WithPicture(context);
    if (ctx == nullptr) {
        Fill(out, count, kMissing32);
        return 0;
    }
    const FramePlanes_t* p = ctx->planes;
    BlitSpan(ctx, col, row, count, out, kMissing32, [&](uint32_t* dst, int n, long first) {
        ConvertCharYUV12ToRGBASpan(ctx->converter, ctx->width, ctx->height, ctx->luma_stride,
                                   ctx->chroma_stride, p->y_plane, p->u_plane, p->v_plane, dst,
                                   n, first, row);
    });
    return 0;
}

int BlitYUVto32Single(void* context, long col, long row, uint32_t* out) {
    if (context == nullptr)
        return 0;
    const DecompressContext_t* ctx = WithPicture(context);
    if (ctx == nullptr || !Inside(ctx, col, row)) {
        *out = kMissing32;
        return 0;
    }
    const FramePlanes_t* p = ctx->planes;
    *out = ConvertOne(ctx->converter, ctx->luma_stride, ctx->chroma_stride, p->y_plane,
                      p->u_plane, p->v_plane, col, row, Pack32{});
    return 0;
}

int BlitYUVto16(void* context, long col, long row, int count, uint16_t* out, EPixelFormat format) {
    if (context == nullptr || count < 1)
        return 0;
    const DecompressContext_t* ctx = WithPicture(context);
    if (ctx == nullptr) {
        Fill(out, count, kMissing16);
        return 0;
    }
    const FramePlanes_t* p = ctx->planes;
    const PackTo16 pack{LayoutFor(format)};
    BlitSpan(ctx, col, row, count, out, kMissing16, [&](uint16_t* dst, int n, long first) {
        ConvertSpan(ctx->converter, ctx->luma_stride, ctx->chroma_stride, p->y_plane, p->u_plane,
                    p->v_plane, dst, n, first, row, pack);
    });
    return 0;
}

int BlitYUVto16Single(void* context, long col, long row, uint16_t* out, EPixelFormat format) {
    if (context == nullptr)
        return 0;
    const DecompressContext_t* ctx = WithPicture(context);
    if (ctx == nullptr || !Inside(ctx, col, row)) {
        *out = kMissing16;
        return 0;
    }
    const FramePlanes_t* p = ctx->planes;
    ConvertCharYUV12ToRGB16Single(ctx->converter, ctx->width, ctx->height, ctx->luma_stride,
                                  ctx->chroma_stride, p->y_plane, p->u_plane, p->v_plane, out,
                                  col, row, format);
    return 0;
}
