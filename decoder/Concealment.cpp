// Concealment of a frame whose decoding failed part way: the macroblocks
// decoded before the damage stay, the rest take the reference picture's
// samples, and the result is handed out and becomes the reference as a
// decoded picture of its type would. Only callers that ask for it (a tool
// showing damaged streams) call it; the decode itself is unchanged.
#include <cstring>

#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "decoder/PictureHeader.h"

namespace {

// Copies one macroblock's luma and chroma samples at raster index `mb`.
void CopyMacroblock(const DecodeInstance_t* d, unsigned char* const* from,
                    unsigned char* const* to, int mb) {
    const int per_row = d->padded_width / 16;
    const int x = mb % per_row * 16;
    const int y = mb / per_row * 16;
    for (int r = 0; r < 16; ++r) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(y + r) * d->luma_stride + x;
        std::memcpy(to[0] + at, from[0] + at, 16);
    }
    for (int c = 1; c < 3; ++c)
        for (int r = 0; r < 8; ++r) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(y / 2 + r) * d->chroma_stride + x / 2;
            std::memcpy(to[c] + at, from[c] + at, 8);
        }
}

}  // namespace

int H263DamagedMacroblock(void* decoder) {
    return static_cast<const DecodeInstance_t*>(decoder)->damaged_mb;
}

int H263ShownPictureType(void* decoder) {
    return static_cast<const DecodeInstance_t*>(decoder)->shown_type;
}

int H263ConcealFrame(void* decoder, unsigned char*** planes_out, int* luma_stride_out,
                     int* chroma_stride_out) {
    auto* d = static_cast<DecodeInstance_t*>(decoder);
    if (d->damaged_mb < 0)
        return 1;
    unsigned char** current = d->planes[d->cur_buffer];
    unsigned char* const* reference = d->planes[1 - d->cur_buffer];
    for (int mb = d->damaged_mb; mb < d->mb_count; ++mb) {
        CopyMacroblock(d, reference, current, mb);
        d->mb_same[mb] = 1;
    }
    d->damaged_mb = -1;
    ++d->frame_count;
    *luma_stride_out = d->luma_stride;
    *chroma_stride_out = d->chroma_stride;
    *planes_out = current;
    d->shown_type = d->damaged_type;
    if (d->damaged_type != kPictureDisposable)
        d->cur_buffer = 1 - d->cur_buffer;
    return 0;
}
