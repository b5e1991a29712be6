#include "color/BgraImage.h"

#include <cstddef>
#include <cstdint>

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

// Converts rows `row` and, when `rows` is 2, `row + 1`, which share chroma
// row row / 2. Each chroma sum serves the (up to) four pixels it covers, in
// the order top-left, top-right, bottom-left, bottom-right.
template <typename Store>
void ConvertRowPair(const Picture& pic, int row, int rows, Store store) {
    const ColorConverter_t* cc = pic.converter;
    const ptrdiff_t chroma_row = static_cast<ptrdiff_t>(row / 2) * pic.chroma_stride;
    const unsigned char* u = pic.u + chroma_row;
    const unsigned char* v = pic.v + chroma_row;
    const RowSource top = pic.Row(row);
    const RowSource bottom = rows == 2 ? pic.Row(row + 1) : top;
    const int pairs = pic.width / 2;
    for (int i = 0; i < pairs; ++i) {
        const uint32_t c = ChromaSum(cc, u[i], v[i]);
        const int col = 2 * i;
        store(top.dest, top.alpha, col, PixelSum(cc, c, top.y[col]));
        store(top.dest, top.alpha, col + 1, PixelSum(cc, c, top.y[col + 1]));
        if (rows == 2) {
            store(bottom.dest, bottom.alpha, col, PixelSum(cc, c, bottom.y[col]));
            store(bottom.dest, bottom.alpha, col + 1, PixelSum(cc, c, bottom.y[col + 1]));
        }
    }
    if (pic.width & 1) {
        const int col = pic.width - 1;
        const uint32_t c = ChromaSum(cc, u[pairs], v[pairs]);
        store(top.dest, top.alpha, col, PixelSum(cc, c, top.y[col]));
        if (rows == 2)
            store(bottom.dest, bottom.alpha, col, PixelSum(cc, c, bottom.y[col]));
    }
}

template <typename Store>
void ConvertPicture(const Picture& pic, Store store) {
    if (pic.width <= 0 || pic.height <= 0)
        return;
    const int pairs = pic.height / 2;
    for (int j = 0; j < pairs; ++j)
        ConvertRowPair(pic, 2 * j, 2, store);
    if (pic.height & 1)
        ConvertRowPair(pic, pic.height - 1, 1, store);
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

}  // namespace

void ConvertCharYUV12ToBGRA(const ColorConverter_t* converter, int width, int height,
                            int luma_stride, int chroma_stride, const unsigned char* y,
                            const unsigned char* u, const unsigned char* v, QVImage_t* image,
                            long /*extra*/) {
    ConvertPicture(Describe(converter, width, height, luma_stride, chroma_stride, 0, y, u, v,
                            nullptr, image),
                   OpaqueStore{});
}

void ConvertCharYUV12AToBGRA(const ColorConverter_t* converter, int width, int height,
                             int luma_stride, int chroma_stride, int alpha_stride,
                             const unsigned char* y, const unsigned char* u,
                             const unsigned char* v, const unsigned char* alpha,
                             QVImage_t* image, long /*extra*/) {
    ConvertPicture(Describe(converter, width, height, luma_stride, chroma_stride, alpha_stride, y,
                            u, v, alpha, image),
                   AlphaStore{});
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
        ConvertCharYUV12ToBGRA(ctx->converter, ctx->width, ctx->height, ctx->luma_stride,
                               ctx->chroma_stride, p->y_plane, p->u_plane, p->v_plane, image, 0);
    }
    return 0;
}
