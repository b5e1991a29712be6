#include "color/BgraImage.h"

#include <cstddef>
#include <cstdint>

#include "color/ColorDsp.h"
#include "color/DecompressContextRecord.h"

namespace {

// Byte by byte so the buffer needs no alignment and the layout (B, G, R, A)
// holds on any host byte order.
inline void StoreBgra(uint8_t* p, uint32_t argb) {
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

struct OpaqueStore {
    void operator()(uint8_t* row, const unsigned char* /*alpha_row*/, int col, uint32_t s) const {
        StoreBgra(row + 4 * col, PackedToArgb(s));
    }
};

// Colour limited by the pixel's alpha, so no channel exceeds it; alpha 0
// gives an all-zero word whatever the colour.
struct AlphaStore {
    void operator()(uint8_t* row, const unsigned char* alpha_row, int col, uint32_t s) const {
        const unsigned a = alpha_row[col];
        uint32_t word = 0;
        if (a != 0) {
            const unsigned r = PackedR(s) < a ? PackedR(s) : a;
            const unsigned g = PackedG(s) < a ? PackedG(s) : a;
            const unsigned b = PackedB(s) < a ? PackedB(s) : a;
            word = a << 24 | r << 16 | g << 8 | b;
        }
        StoreBgra(row + 4 * col, word);
    }
};

// The planes of one picture row and its chroma row, and where the row goes.
struct RowSource {
    const unsigned char* y;
    const unsigned char* alpha;  // null for the opaque converter
    uint8_t* dest;
};

struct Picture {
    const ColorConverter_t* converter;
    int width;
    int height;
    int luma_stride;
    int chroma_stride;
    int alpha_stride;
    const unsigned char* y;
    const unsigned char* u;
    const unsigned char* v;
    const unsigned char* alpha;
    uint8_t* dest0;       // destination of picture row 0
    ptrdiff_t dest_step;  // from one picture row's destination to the next

    RowSource Row(int row) const {
        return {y + static_cast<ptrdiff_t>(row) * luma_stride,
                alpha != nullptr ? alpha + static_cast<ptrdiff_t>(row) * alpha_stride : nullptr,
                dest0 + row * dest_step};
    }
};

// Converts the row `top` and, when `bottom` is not null, the row `bottom`,
// which share the chroma row `u`, `v`. Each chroma sum serves the (up to)
// four pixels it covers, in the order top-left, top-right, bottom-left,
// bottom-right.
template <typename Store>
void ConvertRows(const ColorConverter_t* cc, const RowSource& top, const RowSource* bottom,
                 const unsigned char* u, const unsigned char* v, int width, Store store) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const uint32_t c = ChromaSum(cc, u[i], v[i]);
        const int col = 2 * i;
        store(top.dest, top.alpha, col, PixelSum(cc, c, top.y[col]));
        store(top.dest, top.alpha, col + 1, PixelSum(cc, c, top.y[col + 1]));
        if (bottom != nullptr) {
            store(bottom->dest, bottom->alpha, col, PixelSum(cc, c, bottom->y[col]));
            store(bottom->dest, bottom->alpha, col + 1, PixelSum(cc, c, bottom->y[col + 1]));
        }
    }
    if (width & 1) {
        const int col = width - 1;
        const uint32_t c = ChromaSum(cc, u[pairs], v[pairs]);
        store(top.dest, top.alpha, col, PixelSum(cc, c, top.y[col]));
        if (bottom != nullptr)
            store(bottom->dest, bottom->alpha, col, PixelSum(cc, c, bottom->y[col]));
    }
}

// Rows `row` and, when `rows` is 2, `row + 1`, which share chroma row
// row / 2, limited by the alpha plane.
void ConvertAlphaRowPair(const Picture& pic, int row, int rows) {
    const ptrdiff_t chroma_row = static_cast<ptrdiff_t>(row / 2) * pic.chroma_stride;
    const RowSource top = pic.Row(row);
    const RowSource bottom = rows == 2 ? pic.Row(row + 1) : top;
    ConvertRows(pic.converter, top, rows == 2 ? &bottom : nullptr, pic.u + chroma_row,
                pic.v + chroma_row, pic.width, AlphaStore{});
}

// The same without alpha, through a row kernel.
void ConvertOpaqueRowPair(const Picture& pic, int row, int rows, BgraRowsFn convert) {
    const ptrdiff_t chroma_row = static_cast<ptrdiff_t>(row / 2) * pic.chroma_stride;
    const RowSource top = pic.Row(row);
    const RowSource bottom = rows == 2 ? pic.Row(row + 1) : RowSource{nullptr, nullptr, nullptr};
    convert(pic.converter, top.y, bottom.y, pic.u + chroma_row, pic.v + chroma_row, top.dest,
            bottom.dest, pic.width);
}

template <typename ConvertPair>
void ConvertPicture(const Picture& pic, ConvertPair convert_pair) {
    if (pic.width <= 0 || pic.height <= 0)
        return;
    const int pairs = pic.height / 2;
    for (int j = 0; j < pairs; ++j)
        convert_pair(pic, 2 * j, 2);
    if (pic.height & 1)
        convert_pair(pic, pic.height - 1, 1);
}

Picture Describe(const ColorConverter_t* converter, int width, int height, int luma_stride,
                 int chroma_stride, int alpha_stride, const unsigned char* y,
                 const unsigned char* u, const unsigned char* v, const unsigned char* alpha,
                 const QVImage_t* image) {
    const ptrdiff_t step = image->row_bytes;
    uint8_t* dest0 = image->pixels;
    if (image->bottom_up != 0 && height > 0)
        dest0 += static_cast<ptrdiff_t>(height - 1) * step;
    return {converter, width, height, luma_stride, chroma_stride, alpha_stride, y, u, v, alpha,
            dest0, image->bottom_up != 0 ? -step : step};
}

// The image must describe a buffer that holds the whole picture: the same
// size and rows at least as long as 4 x width. Anything else would make the
// conversion write outside the caller's buffer.
bool ImageHoldsPicture(const DecompressContext_t* ctx, const QVImage_t* image) {
    return image->pixels != nullptr && image->width == ctx->width &&
           image->height == ctx->height &&
           static_cast<int64_t>(image->row_bytes) >= 4 * static_cast<int64_t>(image->width);
}

void ConvertOpaquePicture(const Picture& pic, BgraRowsFn convert) {
    ConvertPicture(pic, [convert](const Picture& p, int row, int rows) {
        ConvertOpaqueRowPair(p, row, rows, convert);
    });
}

}  // namespace

void BgraRowsC(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
               const uint8_t* v, uint8_t* d0, uint8_t* d1, int width) {
    const RowSource top{y0, nullptr, d0};
    const RowSource bottom{y1, nullptr, d1};
    ConvertRows(cc, top, y1 != nullptr ? &bottom : nullptr, u, v, width, OpaqueStore{});
}

void ConvertCharYUV12ToBGRA(const ColorConverter_t* converter, int width, int height,
                            int luma_stride, int chroma_stride, const unsigned char* y,
                            const unsigned char* u, const unsigned char* v, QVImage_t* image,
                            long /*extra*/) {
    ConvertOpaquePicture(
        Describe(converter, width, height, luma_stride, chroma_stride, 0, y, u, v, nullptr, image),
        BgraRowsC);
}

void ConvertCharYUV12AToBGRA(const ColorConverter_t* converter, int width, int height,
                             int luma_stride, int chroma_stride, int alpha_stride,
                             const unsigned char* y, const unsigned char* u,
                             const unsigned char* v, const unsigned char* alpha,
                             QVImage_t* image, long /*extra*/) {
    ConvertPicture(Describe(converter, width, height, luma_stride, chroma_stride, alpha_stride, y,
                            u, v, alpha, image),
                   ConvertAlphaRowPair);
}

int CreateBGRAFromYUV(void* context, QVImage_t* image) {
    const auto* ctx = static_cast<const DecompressContext_t*>(context);
    if (ctx == nullptr || image == nullptr || ctx->planes == nullptr ||
        ctx->planes->y_plane == nullptr)
        return 0;
    if (image->format != kImageFormatBGRA || !ImageHoldsPicture(ctx, image))
        return kImageBadFormat;
    const FramePlanes_t* p = ctx->planes;
    if (p->alpha_plane != nullptr) {
        ConvertCharYUV12AToBGRA(ctx->converter, ctx->width, ctx->height, ctx->luma_stride,
                                ctx->chroma_stride, ctx->alpha_stride, p->y_plane, p->u_plane,
                                p->v_plane, p->alpha_plane, image, 0);
    } else {
        // The plain converter, through the context's row kernel.
        ConvertOpaquePicture(
            Describe(ctx->converter, ctx->width, ctx->height, ctx->luma_stride, ctx->chroma_stride,
                     0, p->y_plane, p->u_plane, p->v_plane, nullptr, image),
            ctx->color_dsp.bgra_rows);
    }
    return 0;
}
