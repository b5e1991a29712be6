/*
 * Hands out the current picture's plane pointers and geometry without copying samples; a zero luma
 * stride or null luma plane means no picture and leaves *picture untouched.
 */
#include "plugin/CurrentPicture.h"

#include "color/DecompressContextRecord.h"

int GetCurrentPicture(const void* context, CurrentPicture_t* picture) {
    const auto* ctx = static_cast<const DecompressContext_t*>(context);
    if (ctx == nullptr || ctx->luma_stride == 0 || ctx->planes->y_plane == nullptr)
        return 1;
    *picture = CurrentPicture_t{ctx->planes->y_plane, ctx->planes->u_plane, ctx->planes->v_plane,
                                ctx->width,           ctx->height,          ctx->luma_stride,
                                ctx->chroma_stride};
    return 0;
}
