/*
 * Joins one decoder and one colour converter in a context record that callers hold as an opaque
 * pointer. A decode stores the decoder's strides and plane origins in that record, and the BGRA
 * conversion and the picture query then work from the record. The plane pointers are borrowed from
 * the decoder, so no samples are copied on the way. A context must come from a successful
 * DecompressOpen before the decode and settings calls, which use it without a null check.
 */
#include "plugin/DecompressDispatch.h"

#include <cstring>

#include "color/ColorConverter.h"
#include "color/DecompressContextRecord.h"
#include "decoder/H263Decoder.h"
#include "framework/CpuFeatures.h"
#include "framework/TaggedBlock.h"

namespace {

DecompressContext_t* AsContext(void* context) { return static_cast<DecompressContext_t*>(context); }

}  // namespace

void* DecompressOpen(int width, int height, IAllocator* allocator) {
    auto* ctx = static_cast<DecompressContext_t*>(
        IAllocator_Malloc(allocator, sizeof(DecompressContext_t)));
    if (ctx == nullptr)
        return nullptr;
    // Zeroing leaves the converter and decoder pointers null, so DecompressClose can tell which
    // parts were opened when one of the steps below fails.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->width = width;
    ctx->height = height;
    ColorDspInit(&ctx->color_dsp, GetCpuFeatures());
    ctx->planes = static_cast<FramePlanes_t*>(IAllocator_Malloc(allocator, sizeof(FramePlanes_t)));
    if (ctx->planes == nullptr) {
        DecompressClose(ctx);
        return nullptr;
    }
    std::memset(ctx->planes, 0, sizeof *ctx->planes);
    if (H263DecompressOpen(&ctx->decoder, width, height, allocator) != 0) {
        DecompressClose(ctx);
        return nullptr;
    }
    ctx->converter = OpenColorConverter(allocator);
    if (ctx->converter == nullptr) {
        DecompressClose(ctx);
        return nullptr;
    }
    return ctx;
}

int DecompressClose(void* context) {
    DecompressContext_t* ctx = AsContext(context);
    if (ctx == nullptr)
        return 0;
    // The converter or decoder is null here when DecompressOpen gave up partway, so each is tested
    // before it is closed.
    if (ctx->converter != nullptr) {
        CloseColorConverter(ctx->converter);
        ctx->converter = nullptr;
    }
    if (ctx->decoder != nullptr) {
        H263DecompressClose(ctx->decoder);
        ctx->decoder = nullptr;
    }
    IAllocator_Free(ctx->planes);
    IAllocator_Free(ctx);
    return 0;
}

int DecompressFrame(void* context, unsigned char* data, unsigned len, QVImage_t* image) {
    DecompressContext_t* ctx = AsContext(context);
    unsigned char** origins = nullptr;
    // The decoder writes the strides straight into the context, whereas the plane pointers go
    // through origins and are stored only after a zero result.
    int result = H263DecompressFrame(ctx->decoder, data, static_cast<int>(len), &origins,
                                     &ctx->luma_stride, &ctx->chroma_stride);
    if (result != 0)
        return result;
    // A zero result with origins still null keeps the earlier planes current, and the conversion
    // below then uses those.
    if (origins != nullptr) {
        ctx->planes->y_plane = origins[0];
        ctx->planes->u_plane = origins[1];
        ctx->planes->v_plane = origins[2];
    }
    if (image != nullptr)
        CreateBGRAFromYUV(ctx, image);
    return 0;
}

// *kept is written on every path, also when 1 is returned, and image is left alone in that case.
int DecompressConcealFrame(void* context, QVImage_t* image, int* kept) {
    DecompressContext_t* ctx = AsContext(context);
    *kept = H263DamagedMacroblock(ctx->decoder);
    unsigned char** origins = nullptr;
    if (H263ConcealFrame(ctx->decoder, &origins, &ctx->luma_stride, &ctx->chroma_stride) == 0) {
        ctx->planes->y_plane = origins[0];
        ctx->planes->u_plane = origins[1];
        ctx->planes->v_plane = origins[2];
    } else if (ctx->planes->y_plane == nullptr) {
        // Reached only if concealment failed and no plane was ever stored. With an earlier
        // picture, control goes on and that picture is converted again.
        return 1;
    }
    if (image != nullptr)
        CreateBGRAFromYUV(ctx, image);
    return 0;
}

int DecompressGetFrameAttributes(void* context, unsigned char* data, unsigned len,
                                 unsigned* type, unsigned* width, unsigned* height) {
    return GetFrameAttributes(AsContext(context)->decoder, data, len, type, width, height);
}

int DecompressSetSettings(void* context, DecompressSettings_t* settings) {
    // The size field must be filled in by the caller; any value but the struct's own size returns
    // before the decoder is touched.
    if (settings->size != static_cast<int32_t>(sizeof(DecompressSettings_t)))
        return kSettingsBadSize;
    SetDeblockingMethod(AsContext(context)->decoder, settings->deblocking_method);
    return 0;
}

int DecompressGetSettings(void* context, DecompressSettings_t* settings) {
    // The caller sets size before a query too, since it is checked here and not filled in.
    if (settings->size != static_cast<int32_t>(sizeof(DecompressSettings_t)))
        return kSettingsBadSize;
    int method = 0;
    GetDeblockingMethod(AsContext(context)->decoder, &method);
    settings->deblocking_method = method;
    return 0;
}

int DecompressSetAlpha(void* context, void* source) {
    DecompressContext_t* ctx = AsContext(context);
    const DecompressContext_t* src = AsContext(source);
    // Only the pointer and stride are taken, so source must outlive this use of its plane. A later
    // decode in source does not update them; call again after each one to follow its current
    // picture.
    ctx->alpha_stride = src->luma_stride;
    ctx->planes->alpha_plane = src->planes->y_plane;
    return 0;
}

int DecompressGetPicture(const void* context, DecompressPicture_t* picture) {
    *picture = DecompressPicture_t{{nullptr, nullptr, nullptr}, {0, 0, 0}, 0, 0, -1};
    const auto* ctx = static_cast<const DecompressContext_t*>(context);
    // The record was already reset above, so a caller that ignores the result still finds null
    // planes and type -1.
    if (ctx == nullptr || ctx->planes->y_plane == nullptr)
        return 1;
    picture->planes[0] = ctx->planes->y_plane;
    picture->planes[1] = ctx->planes->u_plane;
    picture->planes[2] = ctx->planes->v_plane;
    picture->strides[0] = ctx->luma_stride;
    // U and V share the single chroma stride that the context keeps.
    picture->strides[1] = ctx->chroma_stride;
    picture->strides[2] = ctx->chroma_stride;
    picture->width = ctx->width;
    picture->height = ctx->height;
    picture->type = H263ShownPictureType(ctx->decoder);
    return 0;
}

DecodeInstance_t* DecompressDecoder(void* context) {
    return static_cast<DecodeInstance_t*>(AsContext(context)->decoder);
}
