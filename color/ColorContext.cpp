/*
 * Builds a decoder-less decompress context from one zeroed allocation plus a converter, lets a
 * caller swap the picture it shows, and reads back what a context holds. Setting a picture copies
 * plane pointers and strides, not samples, so the caller's planes must outlive their use. The
 * readers touch only the context record and so accept any decompress context, while setting and
 * closing rely on the block layout here.
 */
#include "color/ColorContext.h"

#include <cstring>

#include "color/ColorConverter.h"
#include "color/DecompressContextRecord.h"
#include "framework/CpuFeatures.h"
#include "framework/TaggedBlock.h"

namespace {

// The context and its planes block in one allocation, so that a picture
// without a planes block keeps the block to come back to.
struct ColorContextBlock_t {
    // Must stay the first member, because SetContextPicture casts a context pointer straight back
    // to the block.
    DecompressContext_t context;
    FramePlanes_t planes;
};

const DecompressContext_t* AsContext(const void* context) {
    return static_cast<const DecompressContext_t*>(context);
}

}  // namespace

void* OpenColorContext(IAllocator* allocator) {
    auto* block = static_cast<ColorContextBlock_t*>(
        IAllocator_Malloc(allocator, sizeof(ColorContextBlock_t)));
    if (block == nullptr)
        return nullptr;
    // Zeroing leaves y_plane null, which the blitters take as no picture yet, and decoder null.
    std::memset(block, 0, sizeof *block);
    block->context.planes = &block->planes;
    ColorDspInit(&block->context.color_dsp, GetCpuFeatures());
    block->context.converter = OpenColorConverter(allocator);
    if (block->context.converter == nullptr) {
        IAllocator_Free(block);
        return nullptr;
    }
    return &block->context;
}

void CloseColorContext(void* context) {
    if (context == nullptr)
        return;
    CloseColorConverter(static_cast<DecompressContext_t*>(context)->converter);
    IAllocator_Free(context);  // the block starts with the context
}

void SetContextPicture(void* context, const ContextPicture_t& picture) {
    auto* block = static_cast<ColorContextBlock_t*>(context);
    DecompressContext_t& ctx = block->context;
    block->planes =
        FramePlanes_t{picture.planes[0], picture.planes[1], picture.planes[2], picture.planes[3]};
    // With planes_block false only the link is cut; a later call with true restores it without
    // allocating.
    ctx.planes = picture.planes_block ? &block->planes : nullptr;
    ctx.luma_stride = picture.luma_stride;
    ctx.chroma_stride = picture.chroma_stride;
    ctx.alpha_stride = picture.alpha_stride;
    ctx.width = picture.width;
    ctx.height = picture.height;
}

ContextPicture_t ContextPictureOf(const void* context) {
    const DecompressContext_t* ctx = AsContext(context);
    const FramePlanes_t* p = ctx->planes;
    // Strides read as 0 here even if the context still stores others; width and height stay as
    // stored.
    if (p == nullptr)
        return {{nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, ctx->width, ctx->height, false};
    return {{p->y_plane, p->u_plane, p->v_plane, p->alpha_plane},
            ctx->luma_stride,
            ctx->chroma_stride,
            ctx->alpha_stride,
            ctx->width,
            ctx->height,
            true};
}

ColorConverter_t* ContextColorConverter(const void* context) {
    return AsContext(context)->converter;
}

// Points into the context itself, so it is valid only until the context is freed.
const ColorDsp_t* ContextColorDsp(const void* context) { return &AsContext(context)->color_dsp; }
