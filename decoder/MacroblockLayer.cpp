#include "decoder/MacroblockLayer.h"

#include "decoder/DecompressBlock.h"

void BeginMacroblockState(MacroblockState_t* s, DecodeInstance_t* decoder,
                          const Picture_t* picture) {
    s->decoder = decoder;
    s->fifo = decoder->fifo;
    s->version = picture->version;
    s->quant = picture->quant;
    // The holders start every picture at 0, so that a failed first lookup
    // decodes the same way whatever the previous picture held.
    s->mcbpc = 0;
    s->cbpy = 0;
}

void BeginMacroblockWalk(const DecodeInstance_t* decoder, MacroblockWalk_t* w) {
    unsigned char* const* planes = decoder->planes[decoder->cur_buffer];
    w->x = 0;
    w->y = 0;
    w->index = 0;
    w->first_row = 1;
    w->dst_y = planes[0];
    w->dst_u = planes[1];
    w->dst_v = planes[2];
}

namespace {

// One intra block; an uncoded one (its INTRADC alone) without a call.
inline void IntraBlock(MacroblockState_t* s, int coded, unsigned char* dst, int stride) {
    if (coded != 0)
        DecompressIntraBlock(s->decoder, coded, s->fifo, s->version, s->quant, dst, stride);
    else
        DecodeUncodedIntraBlock(s->fifo, dst, stride);
}

}  // namespace

void DecodeIntraMacroblock(MacroblockState_t* s, const MacroblockWalk_t* w) {
    const int ls = s->decoder->luma_stride;
    const int cs = s->decoder->chroma_stride;
    const int cbpy = s->cbpy;
    const int mcbpc = s->mcbpc;
    IntraBlock(s, cbpy & 8, w->dst_y, ls);
    IntraBlock(s, cbpy & 4, w->dst_y + 8, ls);
    IntraBlock(s, cbpy & 2, w->dst_y + 8 * ls, ls);
    IntraBlock(s, cbpy & 1, w->dst_y + 8 * ls + 8, ls);
    IntraBlock(s, mcbpc & 2, w->dst_u, cs);
    IntraBlock(s, mcbpc & 1, w->dst_v, cs);
}
