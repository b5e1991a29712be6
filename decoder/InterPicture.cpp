// The macroblock layer of inter and disposable pictures: skipped macroblocks
// copied from the reference, inter macroblocks predicted at their vectors
// with their residual added, intra macroblocks as in intra pictures.
#include <cstdint>
#include <cstring>

#include "decoder/DecMotion.h"
#include "decoder/DecompressBlock.h"
#include "decoder/H263Decoder.h"
#include "decoder/MacroblockLayer.h"

namespace {

// Motion compensation reads up to 16 luma samples and 8 chroma samples
// outside the picture; the replicated border makes those reads plain memory
// accesses.
void FillReferenceBorders(const DecodeInstance_t* d, unsigned char* const* reference) {
    FillReferencePlane(d->mc, reference[0], d->padded_width, d->padded_height, d->luma_stride,
                       kPlaneBorder);
    for (int c = 1; c < 3; ++c)
        FillReferencePlane(d->mc, reference[c], d->padded_width / 2, d->padded_height / 2,
                           d->chroma_stride, kChromaReach);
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

// The fields of a macroblock up to CBPY, read field by field: COD, MCBPC
// (stuffing skipped), and for a coded macroblock CBPY into the holder.
[[gnu::noinline]] int ReadMacroblockFields(MacroblockState_t* s, const void* mcbpc_tree) {
    const int start = ReadMacroblockStart(s, mcbpc_tree);
    if (start == 0)
        ReadCbpy(s);
    return start;
}

// As ReadMacroblockFields: 1 for a skipped macroblock, 0 for a coded one
// with its MCBPC and CBPY in the holders, -1 when the walk must end. Nearly
// always the three fields come from one window: a skip bit, or a coded
// macroblock whose MCBPC (not stuffing) and CBPY codes both end in their
// root tables and fit the data. Anything else is read field by field, which
// then decides as it always does.
[[gnu::always_inline]] inline int ReadMacroblockHeader(MacroblockState_t* s,
                                                       const HuffDecodeEntry* mcbpc_tree,
                                                       const HuffDecodeEntry* cbpy_tree) {
    fifo_t* f = s->fifo;
    const uint32_t window = FifoPeek32(f);
    // Bits past the end of the data read as zero, so a skip bit is data.
    if (window >> 31 != 0) {
        f->bit_pos += 1;
        return 1;
    }
    // An entry that leads to a sub-table has length 0: the shift stays
    // within 1..9.
    const HuffDecodeEntry mcbpc = mcbpc_tree[(window << 1) >> 24];
    const HuffDecodeEntry cbpy = cbpy_tree[(window << (1 + mcbpc.length)) >> 24];
    const uint32_t bits = 1u + mcbpc.length + cbpy.length;
    if (mcbpc.length == 0 || cbpy.length == 0 || mcbpc.symbol == kMcbpcInterStuffing ||
        bits > FifoBitsLeft(f))
        return ReadMacroblockFields(s, mcbpc_tree);
    f->bit_pos += bits;
    s->mcbpc = mcbpc.symbol;
    s->cbpy = cbpy.symbol;
    return 0;
}

// The candidate row at the walk's column (see mv_candidates).
VectorCandidates_t* CandidatesAt(const DecodeInstance_t* d, const MacroblockWalk_t& w) {
    return d->mv_candidates + (w.x >> 4);
}

// A macroblock without vectors (skipped or intra) leaves zero candidates.
void NoCandidates(const DecodeInstance_t* d, const MacroblockWalk_t& w) {
    CandidatesAt(d, w)[1] = VectorCandidates_t{};
}

// Vectors, six residual blocks and motion compensation of an INTER, INTER+Q
// or INTER4V macroblock. Uncoded blocks are not visited: they read nothing
// and their residual is not used.
void DecodeInterMacroblock(MacroblockState_t* s, const MacroblockWalk_t* w,
                           const McPicture_t& picture, bool four_vectors) {
    DecodeInstance_t* d = s->decoder;
    ReadMacroblockVectors(d->support->mvd_table, s->fifo, four_vectors, w->first_row != 0,
                          &d->mb_vectors[w->index], CandidatesAt(d, *w));
    // Inter macroblocks send CBPY inverted. The holder itself takes the
    // inverse, so a failed CBPY lookup further on carries this value on.
    s->cbpy = ~s->cbpy;
    const unsigned coded = static_cast<unsigned>((s->mcbpc & 3) << 4 | (s->cbpy & 15));
    short* r = d->residual;
    fifo_t* fifo = s->fifo;
    const int version = s->version;
    const int quant = s->quant;
    for (const ResidualBlock_t& block : kResidualBlocks)
        if (coded & block.coded_bit)
            DecompressInterBlock(d, 1, fifo, version, quant, r + block.offset, block.stride);
    PredictInterMacroblock(picture, {w->x, w->y, w->dst_y, w->dst_u, w->dst_v,
                                     &d->mb_vectors[w->index], r, coded, four_vectors});
}

// Pictures at least this wide copy runs of skipped macroblocks row by row.
constexpr int kRowRunWidth = 1920;

// After a skipped macroblock: how many of the next ones in its row are
// skipped too, their COD bits (1 each) taken at once; at most `most`, and
// never past the end of the data.
int TakeSkippedRun(fifo_t* fifo, int most) {
    const uint32_t window = FifoPeek32(fifo);
    const uint32_t left = FifoBitsLeft(fifo);
    int ones = window == 0xffffffffu ? 32 : __builtin_clz(~window);
    ones = ones < most ? ones : most;
    ones = static_cast<uint32_t>(ones) < left ? ones : static_cast<int>(left);
    fifo->bit_pos += static_cast<uint32_t>(ones);
    return ones;
}

// `rows` rows of `bytes` bytes (a multiple of 8) from src to dst, both rows
// `stride` apart, in 8-byte words that compilers keep in registers.
void CopyRowsOf(const unsigned char* src, unsigned char* dst, int stride, int bytes, int rows) {
    for (int r = 0; r < rows; ++r, src += stride, dst += stride)
        for (int i = 0; i < bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, src + i, sizeof word);
            std::memcpy(dst + i, &word, sizeof word);
        }
}

// `count` skipped macroblocks of one row, `first` macroblocks on from the
// walk's one, copied from the reference row by row across the run: long runs
// of a large picture then read and write whole lines instead of 16 bytes per
// line and macroblock.
void CopyRowRun(const DecodeInstance_t* d, unsigned char* const* reference,
                const MacroblockWalk_t& w, int first, int count) {
    const int x = w.x + 16 * first;
    CopyRowsOf(reference[0] + w.y * d->luma_stride + x, w.dst_y + 16 * first, d->luma_stride,
               16 * count, 16);
    const int chroma = (w.y / 2) * d->chroma_stride + x / 2;
    CopyRowsOf(reference[1] + chroma, w.dst_u + 8 * first, d->chroma_stride, 8 * count, 8);
    CopyRowsOf(reference[2] + chroma, w.dst_v + 8 * first, d->chroma_stride, 8 * count, 8);
}

// A run of `count` skipped macroblocks from the walk's one on: only those
// where the two buffers may differ are copied, in stretches.
void CopySkippedRun(const DecodeInstance_t* d, unsigned char* const* reference,
                    const MacroblockWalk_t& w, int count) {
    unsigned char* same = d->mb_same + w.index;
    for (int i = 0; i < count;) {
        if (same[i]) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < count && !same[end])
            ++end;
        CopyRowRun(d, reference, w, i, end - i);
        i = end;
    }
    std::memset(same, 1, static_cast<size_t>(count));
}

}  // namespace

int DecodeInterPicture(DecodeInstance_t* d, const Picture_t* picture) {
    unsigned char** reference = d->planes[1 - d->cur_buffer];
    FillReferenceBorders(d, reference);
    // Skipped and intra macroblocks never write their record; cleared, they
    // count as zero vectors for the prediction of their neighbours.
    std::memset(d->mb_vectors, 0, sizeof(macroblockvec_t) * static_cast<size_t>(d->mb_count));
    // Every macroblock writes its candidates before the row below reads
    // them; the row starts clear all the same, the entries at its two ends
    // among them.
    std::memset(d->mv_candidates, 0,
                sizeof(VectorCandidates_t) * static_cast<size_t>(d->padded_width / 16 + 2));

    MacroblockState_t s;
    BeginMacroblockState(&s, d, picture);
    const auto* mcbpc_tree = static_cast<const HuffDecodeEntry*>(d->support->mcbpc_inter_table);
    const auto* cbpy_tree = static_cast<const HuffDecodeEntry*>(d->support->cbpy_table);
    const McPicture_t mc{&d->mc, reference, d->luma_stride, d->chroma_stride};
    // Wide pictures copy runs of skipped macroblocks row by row: there the
    // planes far exceed the caches and whole lines keep the memory busy in
    // order; narrower ones copy each macroblock with the kernels, which take
    // fewer instructions.
    const bool rows_of_runs = d->padded_width >= kRowRunWidth;
    MacroblockWalk_t w;
    for (BeginMacroblockWalk(d, &w); !MacroblockWalkDone(d, &w); NextMacroblock(d, &w)) {
        NoteIntactMacroblock(d, w.index);
        const int start = ReadMacroblockHeader(&s, mcbpc_tree, cbpy_tree);
        if (start < 0)
            return kDecodeOk;  // the reader's error is the frame's result
        if (start > 0) {
            const int more =
                rows_of_runs ? TakeSkippedRun(s.fifo, (d->padded_width - w.x) / 16 - 1) : 0;
            // Where the picture decoded into already holds the reference's
            // samples (the macroblock was skipped in the picture before as
            // well), there is nothing to copy.
            if (more != 0) {
                CopySkippedRun(d, reference, w, 1 + more);
            } else if (!d->mb_same[w.index]) {
                CopySkippedMacroblock(
                    mc, {w.x, w.y, w.dst_y, w.dst_u, w.dst_v, nullptr, nullptr, 0, false});
                d->mb_same[w.index] = 1;
            }
            d->mb_type[w.index] = kMbInter;
            NoCandidates(d, w);
            for (int k = 0; k < more; ++k) {
                NextMacroblock(d, &w);
                NoteIntactMacroblock(d, w.index);
                d->mb_type[w.index] = kMbInter;
                NoCandidates(d, w);
            }
            continue;
        }
        const int type = s.mcbpc >> 2;
        d->mb_type[w.index] = static_cast<int16_t>(type);
        d->mb_same[w.index] = 0;
        if (type < kMbInter || type > kMbIntraQ)
            return kDecodeBadMbType;
        if (type == kMbInterQ || type == kMbIntraQ)
            ApplyDquant(&s);
        if (type <= kMbInter4V) {
            DecodeInterMacroblock(&s, &w, mc, type == kMbInter4V);
        } else {
            NoCandidates(d, w);
            DecodeIntraMacroblock(&s, &w);
        }
        d->mb_quant[w.index] = s.quant;
    }
    return kDecodeOk;
}
