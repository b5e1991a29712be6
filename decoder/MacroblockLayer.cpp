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

void DecodeIntraMacroblock(MacroblockState_t* s, const MacroblockWalk_t* w) {
    DecodeInstance_t* d = s->decoder;
    const int ls = d->luma_stride;
    const int cs = d->chroma_stride;
    const int cbpy = s->cbpy;
    const int mcbpc = s->mcbpc;
    DecompressIntraBlock(d, cbpy & 8, s->fifo, s->version, s->quant, w->dst_y, ls);
    DecompressIntraBlock(d, cbpy & 4, s->fifo, s->version, s->quant, w->dst_y + 8, ls);
    DecompressIntraBlock(d, cbpy & 2, s->fifo, s->version, s->quant, w->dst_y + 8 * ls, ls);
    DecompressIntraBlock(d, cbpy & 1, s->fifo, s->version, s->quant, w->dst_y + 8 * ls + 8, ls);
    DecompressIntraBlock(d, mcbpc & 2, s->fifo, s->version, s->quant, w->dst_u, cs);
    DecompressIntraBlock(d, mcbpc & 1, s->fifo, s->version, s->quant, w->dst_v, cs);
}
