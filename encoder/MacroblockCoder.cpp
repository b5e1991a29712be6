/*
 * Codes one macroblock in a given mode into a candidate that holds its bits, statistics,
 * distortion and reconstructed samples. Each mode function works directly in the current picture:
 * it quantises the source or the prediction difference, rebuilds the samples through the decoder's
 * routines, writes the syntax, and saves the result. Several modes can thus be tried in turn on
 * the same spot, with Restore bringing back the samples of the one preferred. The vector and type
 * arrays in the context are shared with neighbouring macroblocks, and RecordMacroblock must update
 * them for the mode that is kept.
 */
#include "encoder/MacroblockCoder.h"

#include <cstddef>
#include <cstring>

#include "decoder/CodeTables.h"
#include "decoder/DecMotion.h"
#include "decoder/ResidualLayout.h"
#include "encoder/BlockCoder.h"
#include "encoder/CodeBooks.h"
#include "encoder/ForwardDct.h"
#include "encoder/Quantizer.h"

namespace qvenc {
namespace {

// The six blocks of a macroblock: plane and offset in the plane in samples;
// block b's place in the residual is the decoder's kResidualBlocks[b].
struct BlockPlace {
    // 0 for luma, 1 and 2 for chroma.
    int plane;
    int dx;
    int dy;
};
constexpr BlockPlace kBlocks[6] = {
    {0, 0, 0}, {0, 8, 0}, {0, 0, 8}, {0, 8, 8}, {1, 0, 0}, {2, 0, 0},
};
// CBPY bit of luma block k (block 1 is the most significant), CBPC bit of U, V.
constexpr int kCodedBit[6] = {8, 4, 2, 1, 2, 1};

// The offset comes from the current picture's stride but is also applied to the source, so both
// must share one layout. A macroblock at x = 32, y = 16 starts at column 16, row 8 in a chroma
// plane, which has half the size each way.
ptrdiff_t PlaneOffset(const MacroblockContext& ctx, int plane, int dx, int dy) {
    int stride = ctx.current->stride(plane);
    int px = plane == 0 ? ctx.x : ctx.x / 2;
    int py = plane == 0 ? ctx.y : ctx.y / 2;
    return static_cast<ptrdiff_t>(py + dy) * stride + px + dx;
}

const uint8_t* SourceAt(const MacroblockContext& ctx, int plane, int dx, int dy) {
    return ctx.source->origin(plane) + PlaneOffset(ctx, plane, dx, dy);
}
uint8_t* CurrentAt(const MacroblockContext& ctx, int plane, int dx, int dy) {
    return ctx.current->origin(plane) + PlaneOffset(ctx, plane, dx, dy);
}

// Visits the macroblock's samples plane by plane, row by row.
template <typename F>
void ForEachRow(F f) {
    // Running offset into the packed samples: luma takes 0 to 255, U starts at 256 and V at 320.
    int at = 0;
    for (int plane = 0; plane < 3; ++plane) {
        int size = plane == 0 ? 16 : 8;
        for (int row = 0; row < size; ++row) {
            f(plane, row, size, at);
            at += size;
        }
    }
}

// Copies a size x size block of the picture into `saved` (rows of `size`)
// and returns its squared error against the source.
template <int size>
int SaveBlock(const uint8_t* source, const uint8_t* current, ptrdiff_t stride, uint8_t* saved) {
    // An int is enough: 256 samples at 255 squared come to 16,646,400.
    int sse = 0;
    for (int row = 0; row < size; ++row) {
        const uint8_t* s = source + row * stride;
        const uint8_t* c = current + row * stride;
        std::memcpy(saved + row * size, c, size);
        for (int i = 0; i < size; ++i)
            sse += (s[i] - c[i]) * (s[i] - c[i]);
    }
    return sse;
}

// recon holds Y 16x16, U 8x8, V 8x8, as ForEachRow visits them.
void SaveRecon(const MacroblockContext& ctx, MacroblockCandidate* out) {
    int64_t sse = SaveBlock<16>(SourceAt(ctx, 0, 0, 0), CurrentAt(ctx, 0, 0, 0),
                                ctx.current->stride(0), out->recon);
    // Offsets 256 and 320 must agree with the walk in ForEachRow, which Restore uses to read the
    // samples back.
    for (int plane = 1; plane < 3; ++plane)
        sse += SaveBlock<8>(SourceAt(ctx, plane, 0, 0), CurrentAt(ctx, plane, 0, 0),
                            ctx.current->stride(plane), out->recon + 256 + 64 * (plane - 1));
    out->distortion = sse;
}

// The symbol must be in the book, as one outside it has length 0. Counts are indexed from the
// book's first symbol, so that books starting below zero, as signed differences need, still land
// on slot 0 upwards.
void WriteCode(const CodeBook& book, int symbol, uint64_t* counts, BitSink* out) {
    VlcCode code = book.Get(symbol);
    out->Put(code.code, code.length);
    ++counts[symbol - book.first()];
}

// Call only with a field of 0 or more; -1 means there is no step to write.
void WriteDquant(int quant, QuantStep step, MacroblockCandidate* out) {
    out->bits.Put(static_cast<uint32_t>(step.field), 2);
    // step.quant is already clamped, so the sum is redone to see whether the clamp acted: 31 with
    // a delta of 2 gives 33 and counts as a high clamp.
    int unclamped = quant + nDeltaQuantTable[step.field];
    if (unclamped < 1)
        ++out->stats.element[kSynDquantClampLow];
    if (unclamped > 31)
        ++out->stats.element[kSynDquantClampHigh];
}

void CountVector(MotionVector v, SyntaxStats* stats) {
    stats->element[kSynVectorMinX] += v.x == kMinVector;
    stats->element[kSynVectorMaxX] += v.x == kMaxVector;
    stats->element[kSynVectorMinY] += v.y == kMinVector;
    stats->element[kSynVectorMaxY] += v.y == kMaxVector;
}

// Reads this macroblock's own entry in ctx.mb_vectors as well as its neighbours', because later
// blocks of a four-vector macroblock are predicted from earlier ones. RecordMacroblock must have
// run first.
void WriteVectors(const MacroblockContext& ctx, int type, MacroblockCandidate* out) {
    int count = type == kMbInter4V ? 4 : 1;
    for (int k = 0; k < count; ++k) {
        int pred_x = 0;
        int pred_y = 0;
        // Blocks are numbered 1 to 4 in four-vector mode; 0 asks for the predictor of a single
        // vector.
        GetVectorPredictors(ctx.index, type == kMbInter4V ? k + 1 : 0,
                            ctx.current->padded_width(), ctx.first_row ? 1 : 0, ctx.mb_type,
                            ctx.mb_vectors, &pred_x, &pred_y);
        MotionVector v = out->vectors[k];
        for (int component = 0; component < 2; ++component) {
            int value = component == 0 ? v.x : v.y;
            int pred = component == 0 ? pred_x : pred_y;
            int d = VectorDifference(value, pred);
            // Counts the differences that VectorDifference had to wrap to bring them into the
            // code's range.
            out->stats.element[kSynMvdWrap] += d != value - pred;
            WriteCode(CodeBooks().mvd, d, out->stats.mvd, &out->bits);
        }
        CountVector(v, &out->stats);
    }
}

}  // namespace

// recon is left as it was, because every mode function overwrites it through SaveRecon.
void MacroblockCandidate::Reset() {
    type = kMbSkipped;
    quant = 0;
    for (MotionVector& v : vectors)
        v = MotionVector{};
    bits.Clear();
    stats = SyntaxStats{};
    distortion = 0;
}

// Puts back the samples alone. The type and vector records of a later trial remain until
// RecordMacroblock is called for this candidate.
void MacroblockCandidate::Restore(const MacroblockContext& ctx) const {
    ForEachRow([&](int plane, int row, int size, int at) {
        std::memcpy(CurrentAt(ctx, plane, 0, row), recon + at, static_cast<size_t>(size));
    });
}

// Serves both intra and inter pictures; inter_picture selects the macroblock header. Neither
// ctx.mb_type nor ctx.mb_vectors is touched, so in an inter picture the caller has to record the
// choice.
void CodeIntraMacroblock(const MacroblockContext& ctx, bool inter_picture, int quant,
                         QuantStep step, MacroblockCandidate* out) {
    out->Reset();
    // A step with field -1 leaves the quantiser alone and selects the type without DQUANT.
    bool with_q = step.field >= 0;
    int q = with_q ? step.quant : quant;
    out->type = with_q ? kMbIntraQ : kMbIntra;
    out->quant = q;
    int max_level = MaxLevel(ctx.version);

    int dc[6];
    int levels[6][64];
    int cbpy = 0;
    int cbpc = 0;
    for (int b = 0; b < 6; ++b) {
        const BlockPlace& place = kBlocks[b];
        const uint8_t* src = SourceAt(ctx, place.plane, place.dx, place.dy);
        int stride = ctx.source->stride(place.plane);
        int16_t samples[64];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                samples[8 * r + c] = src[r * stride + c];
        int32_t coefficients[64];
        ForwardDct8x8(samples, 8, coefficients);
        dc[b] = QuantizeIntraDc(coefficients[0]);
        // Looks at the AC levels alone. The DC has its own code, so a block with nothing but DC
        // counts as uncoded.
        bool coded = QuantizeIntraAc(coefficients, q, max_level, levels[b]) > 0;
        if (coded)
            (b < 4 ? cbpy : cbpc) |= kCodedBit[b];
        // Written straight into the current picture; no intra block is predicted from another, so
        // the order of blocks has no effect on the samples.
        ReconstructIntraBlock(dc[b], levels[b], coded, q,
                              CurrentAt(ctx, place.plane, place.dx, place.dy),
                              ctx.current->stride(place.plane));
    }

    // Writing starts only now because the coded block patterns precede the block data and depend
    // on all six blocks.
    BitSink& bits = out->bits;
    if (inter_picture) {
        bits.Put(0, 1);  // COD: coded
        WriteCode(CodeBooks().mcbpc_inter, out->type << 2 | cbpc, out->stats.mcbpc_inter, &bits);
        ++out->stats.element[with_q ? kSynMbIntraQ : kSynMbIntra];
    } else {
        // The low two bits hold the chroma pattern: a quantiser change with only U coded gives 4 |
        // 2 = 6.
        WriteCode(CodeBooks().mcbpc_intra, (with_q ? 4 : 0) | cbpc, out->stats.mcbpc_intra,
                  &bits);
        ++out->stats.element[with_q ? kSynMbIntraQKey : kSynMbIntraKey];
    }
    // Sent as it is, unlike in inter macroblocks, which send 15 minus the pattern.
    WriteCode(CodeBooks().cbpy, cbpy, out->stats.cbpy, &bits);
    if (with_q)
        WriteDquant(quant, step, out);
    for (int b = 0; b < 6; ++b) {
        // The DC is written for all six blocks, coded or not.
        WriteIntraDc(dc[b], &bits, &out->stats);
        bool coded = ((b < 4 ? cbpy : cbpc) & kCodedBit[b]) != 0;
        ++out->stats.element[coded ? kSynIntraBlockCoded : kSynIntraBlockUncoded];
        // Events start at position 1, as position 0 is the DC just written.
        if (coded)
            WriteBlockEvents(levels[b], 1, ctx.version, &bits, &out->stats);
    }
    SaveRecon(ctx, out);
}

// The type must be one of the three inter types. Only kMbInterQ uses the step; the other two keep
// the incoming quantiser even when a step is offered. Only vectors[0] is read unless the type is
// kMbInter4V.
void CodeInterMacroblock(const MacroblockContext& ctx, int type, int quant, QuantStep step,
                         const MotionVector vectors[4], MacroblockCandidate* out) {
    out->Reset();
    bool with_q = type == kMbInterQ;
    int q = with_q ? step.quant : quant;
    out->type = type;
    out->quant = q;
    int count = type == kMbInter4V ? 4 : 1;
    for (int k = 0; k < count; ++k)
        out->vectors[k] = vectors[k];
    // Has to come before compensation and vector coding, since both take the type and vectors from
    // the context arrays and not from the candidate.
    RecordMacroblock(ctx, *out);

    uint8_t* dst[3] = {CurrentAt(ctx, 0, 0, 0), CurrentAt(ctx, 1, 0, 0), CurrentAt(ctx, 2, 0, 0)};
    // Filled only for coded blocks; the mask given to MotionCompensation says which parts count.
    alignas(16) int16_t residual[kResidualEntries];
    int ls = ctx.current->luma_stride();
    int cs = ctx.current->chroma_stride();
    // Prediction alone first: the residual is what the source adds to it.
    MotionCompensation(ctx.index, ctx.x, ctx.y, ctx.mb_type, ctx.mb_vectors,
                       ctx.reference->origins(), dst[0], dst[1], dst[2], residual, ls, cs, 0);

    int max_level = MaxLevel(ctx.version);
    int levels[6][64];
    int cbpy = 0;
    int cbpc = 0;
    for (int b = 0; b < 6; ++b) {
        const BlockPlace& place = kBlocks[b];
        const uint8_t* src = SourceAt(ctx, place.plane, place.dx, place.dy);
        const uint8_t* pred = CurrentAt(ctx, place.plane, place.dx, place.dy);
        int stride = ctx.current->stride(place.plane);
        int16_t difference[64];
        int sad = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const int d = src[r * stride + c] - pred[r * stride + c];
                difference[8 * r + c] = static_cast<int16_t>(d);
                sad += d < 0 ? -d : d;
            }
        // A small enough sum of absolute differences proves that all levels would be zero at this
        // quantiser, so the transform is skipped. levels[b] then stays unset, which is fine
        // because it is read only for coded blocks.
        if (InterBlockQuantizesToZero(sad, q))
            continue;
        int32_t coefficients[64];
        ForwardDct8x8(difference, 8, coefficients);
        if (QuantizeInter(coefficients, q, max_level, levels[b]) == 0)
            continue;
        (b < 4 ? cbpy : cbpc) |= kCodedBit[b];
        ReconstructInterBlock(levels[b], q, residual + kResidualBlocks[b].offset,
                              kResidualBlocks[b].stride);
    }
    // Luma sits in bits 0 to 3 and chroma in bits 4 and 5: cbpy 9 with cbpc 2 gives 32 + 9 = 41.
    unsigned coded = static_cast<unsigned>(cbpc << 4 | cbpy);
    // Predicts again over the same samples and adds the residual this time. The first prediction
    // is overwritten, so every difference must have been taken before this call.
    MotionCompensation(ctx.index, ctx.x, ctx.y, ctx.mb_type, ctx.mb_vectors,
                       ctx.reference->origins(), dst[0], dst[1], dst[2], residual, ls, cs,
                       coded);

    BitSink& bits = out->bits;
    bits.Put(0, 1);  // COD: coded
    WriteCode(CodeBooks().mcbpc_inter, type << 2 | cbpc, out->stats.mcbpc_inter, &bits);
    // Inter macroblocks carry the inverted pattern.
    WriteCode(CodeBooks().cbpy, 15 - cbpy, out->stats.cbpy, &bits);
    if (with_q)
        WriteDquant(quant, step, out);
    // Vectors follow DQUANT and precede the block data; the decoder parses them in that order.
    WriteVectors(ctx, type, out);
    ++out->stats.element[type == kMbInter ? kSynMbInter
                         : with_q         ? kSynMbInterQ
                                          : kSynMbInter4V];
    for (int b = 0; b < 6; ++b) {
        bool is_coded = ((b < 4 ? cbpy : cbpc) & kCodedBit[b]) != 0;
        ++out->stats.element[is_coded ? kSynInterBlockCoded : kSynInterBlockUncoded];
        if (is_coded)
            WriteBlockEvents(levels[b], 0, ctx.version, &bits, &out->stats);
    }
    // Runs after the second compensation, so the distortion covers the final samples and not the
    // bare prediction.
    SaveRecon(ctx, out);
}

// Copies the reference samples at the same position and costs a single bit. No DQUANT can be sent,
// so the quantiser passed in is also the one that stays in force.
void CodeSkippedMacroblock(const MacroblockContext& ctx, int quant, MacroblockCandidate* out) {
    out->Reset();
    out->type = kMbSkipped;
    out->quant = quant;
    CopyRefMacroBlock(ctx.reference->origins(), ctx.x, ctx.y, CurrentAt(ctx, 0, 0, 0),
                      CurrentAt(ctx, 1, 0, 0), CurrentAt(ctx, 2, 0, 0),
                      ctx.current->luma_stride(), ctx.current->chroma_stride());
    out->bits.Put(1, 1);  // COD: skipped
    ++out->stats.element[kSynMbSkipped];
    SaveRecon(ctx, out);
}

// Makes the chosen mode visible to the predictors of later macroblocks. The entry is cleared first
// so that no vector from an earlier trial survives.
void RecordMacroblock(const MacroblockContext& ctx, const MacroblockCandidate& candidate) {
    macroblockvec_t& record = ctx.mb_vectors[ctx.index];
    record = macroblockvec_t{};
    bool inter = candidate.type == kMbInter || candidate.type == kMbInterQ ||
                 candidate.type == kMbInter4V;
    // A skipped macroblock is stored as inter with zero vectors, since it is a plain copy from the
    // reference.
    ctx.mb_type[ctx.index] =
        static_cast<int16_t>(candidate.type == kMbSkipped ? kMbInter : candidate.type);
    // Intra and skipped macroblocks leave here with all four vectors zero.
    if (!inter)
        return;
    // A single vector goes into vec[0] and the other three stay zero; the recorded type tells this
    // from four separate vectors.
    int count = candidate.type == kMbInter4V ? 4 : 1;
    for (int k = 0; k < count; ++k) {
        record.vec[k].x = candidate.vectors[k].x;
        record.vec[k].y = candidate.vectors[k].y;
    }
}

}  // namespace qvenc
