// The macroblock layer of inter and disposable pictures: skipped macroblocks
// copied from the reference, inter macroblocks predicted at their vectors
// with their residual added, intra macroblocks as in intra pictures.
#include <cstring>

#include "decoder/DecMotion.h"
#include "decoder/DecompressBlock.h"
#include "decoder/H263Decoder.h"
#include "decoder/MacroblockLayer.h"

namespace {

// Motion compensation reads up to 16 samples outside the picture; the
// replicated border makes those reads plain memory accesses.
void FillReferenceBorders(const DecodeInstance_t* d, unsigned char* const* reference) {
    FillPlaneBoundaries(reference[0], d->padded_width, d->padded_height, d->luma_stride);
    FillPlaneBoundaries(reference[1], d->padded_width / 2, d->padded_height / 2,
                        d->chroma_stride);
    FillPlaneBoundaries(reference[2], d->padded_width / 2, d->padded_height / 2,
                        d->chroma_stride);
}

// Reads COD and MCBPC, skipping stuffing. 1 for a skipped macroblock, 0 for
// a coded one with its MCBPC in the holder, -1 when the walk must end.
int ReadMacroblockStart(MacroblockState_t* s, const void* mcbpc_tree) {
    do {
        if (FifoRead1(s->fifo) != 0)
            return 1;
        if (!ReadMcbpc(s, mcbpc_tree, kMcbpcInterStuffing))
            return -1;
    } while (s->mcbpc == kMcbpcInterStuffing);
    return 0;
}

// Vectors, six residual blocks and motion compensation of an INTER, INTER+Q
// or INTER4V macroblock. Uncoded blocks are not visited: they read nothing
// and their residual is not used.
void DecodeInterMacroblock(MacroblockState_t* s, const MacroblockWalk_t* w,
                           unsigned char** reference) {
    DecodeInstance_t* d = s->decoder;
    GetMotionVectorsAt(d, w->index, w->x / 16, d->mb_type, d->mb_vectors, s->fifo,
                       d->padded_width, w->first_row);
    // Inter macroblocks send CBPY inverted. The holder itself takes the
    // inverse, so a failed CBPY lookup further on carries this value on.
    s->cbpy = ~s->cbpy;
    const int cbpy = s->cbpy;
    const int mcbpc = s->mcbpc;
    short* r = d->residual;
    const unsigned coded = static_cast<unsigned>((mcbpc & 3) << 4 | (cbpy & 15));
    for (const ResidualBlock_t& block : kResidualBlocks)
        if (coded & block.coded_bit)
            DecompressInterBlock(d, 1, s->fifo, s->version, s->quant, r + block.offset,
                                 block.stride);
    MotionCompensationWith(d->mc, w->index, w->x, w->y, d->mb_type, d->mb_vectors, reference,
                           w->dst_y, w->dst_u, w->dst_v, r, d->luma_stride, d->chroma_stride,
                           coded);
}

}  // namespace

int DecodeInterPicture(DecodeInstance_t* d, const Picture_t* picture) {
    unsigned char** reference = d->planes[1 - d->cur_buffer];
    FillReferenceBorders(d, reference);
    // Skipped and intra macroblocks never write their record; cleared, they
    // count as zero vectors for the prediction of their neighbours.
    std::memset(d->mb_vectors, 0, sizeof(macroblockvec_t) * static_cast<size_t>(d->mb_count));

    MacroblockState_t s;
    BeginMacroblockState(&s, d, picture);
    const void* mcbpc_tree = d->support->mcbpc_inter_table;
    MacroblockWalk_t w;
    for (BeginMacroblockWalk(d, &w); !MacroblockWalkDone(d, &w); NextMacroblock(d, &w)) {
        NoteIntactMacroblock(d, w.index);
        const int start = ReadMacroblockStart(&s, mcbpc_tree);
        if (start < 0)
            return kDecodeOk;  // the reader's error is the frame's result
        if (start > 0) {
            CopyRefMacroBlockWith(d->mc, reference, w.x, w.y, w.dst_y, w.dst_u, w.dst_v,
                                  d->luma_stride, d->chroma_stride);
            d->mb_type[w.index] = kMbInter;
            continue;
        }
        const int type = s.mcbpc >> 2;
        d->mb_type[w.index] = static_cast<int16_t>(type);
        ReadCbpy(&s);
        if (type < kMbInter || type > kMbIntraQ)
            return kDecodeBadMbType;
        if (type == kMbInterQ || type == kMbIntraQ)
            ApplyDquant(&s);
        if (type <= kMbInter4V)
            DecodeInterMacroblock(&s, &w, reference);
        else
            DecodeIntraMacroblock(&s, &w);
        d->mb_quant[w.index] = s.quant;
    }
    return kDecodeOk;
}
