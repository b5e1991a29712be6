#include "encoder/ModeDecision.h"

#include <utility>

#include "decoder/DecMotion.h"

namespace qvenc {
namespace {

MotionVector Predictor(const MacroblockContext& ctx, int block_number) {
    MotionVector pred;
    GetVectorPredictors(ctx.index, block_number, ctx.current->padded_width(),
                        ctx.first_row ? 1 : 0, ctx.mb_type, ctx.mb_vectors, &pred.x, &pred.y);
    return pred;
}

// Half-sample refinement of the four block vectors, in bitstream order:
// each block's bits count against its own predictor, which depends on the
// blocks before it, so the macroblock is entered as INTER4V as it goes.
void RefineFourVectors(const MacroblockContext& ctx, const SearchArea& area,
                       const IntegerSearchResult& search, MotionVector vectors[4]) {
    ctx.mb_type[ctx.index] = kMbInter4V;
    ctx.mb_vectors[ctx.index] = macroblockvec_t{};
    for (int k = 0; k < 4; ++k) {
        int cost = 0;
        vectors[k] = RefineHalfSample(area, 8 * (k & 1), 8 * (k >> 1), 8, search.block[k],
                                      Predictor(ctx, k + 1), &cost);
        ctx.mb_vectors[ctx.index].vec[k].x = vectors[k].x;
        ctx.mb_vectors[ctx.index].vec[k].y = vectors[k].y;
    }
}

// Whole-sample starting points of the predictive search: the predictor and
// the vectors of the neighbours already coded in this picture and of the
// co-located macroblock and its neighbours in the last inter picture.
int SearchStarts(const MacroblockContext& ctx, MotionVector pred, MotionVector starts[8]) {
    const int cols = ctx.current->padded_width() / 16;
    const int rows = ctx.current->padded_height() / 16;
    const int col = ctx.index % cols;
    const int row = ctx.index / cols;
    int n = 0;
    starts[n++] = pred;
    auto take = [&](const macroblockvec_t* vectors, int c, int r) {
        if (c < 0 || c >= cols || r < 0 || r >= rows)
            return;
        const macroblockvec_t& v = vectors[r * cols + c];
        starts[n++] = MotionVector{v.vec[0].x, v.vec[0].y};
    };
    take(ctx.mb_vectors, col - 1, row);
    if (!ctx.first_row) {
        take(ctx.mb_vectors, col, row - 1);
        take(ctx.mb_vectors, col + 1, row - 1);
    }
    if (ctx.previous_vectors != nullptr) {
        take(ctx.previous_vectors, col, row);
        take(ctx.previous_vectors, col + 1, row);
        take(ctx.previous_vectors, col, row + 1);
    }
    return n;
}

}  // namespace

int64_t CandidateCost(const MacroblockCandidate& c, int quant) {
    return 100 * c.distortion +
           85 * static_cast<int64_t>(quant) * quant * static_cast<int64_t>(c.bits.bits());
}

void CodeBestInterMode(const MacroblockContext& ctx, SearchArea area, int quant, QuantStep step,
                       const ModeOptions& options, MacroblockCandidate* best,
                       MacroblockCandidate* trial) {
    const bool change = step.field >= 0;
    const int cost_quant = change ? step.quant : quant;
    bool have_best = false;
    int64_t best_cost = 0;
    auto consider = [&]() {
        int64_t cost = CandidateCost(*trial, cost_quant);
        if (!have_best || cost < best_cost) {
            std::swap(*best, *trial);
            best_cost = cost;
            have_best = true;
        }
    };

    bool done = false;
    if (options.skip) {
        CodeSkippedMacroblock(ctx, quant, trial);
        consider();
        // One bit and no error: no other mode can cost less.
        done = best->distortion == 0;
    }

    if (!done) {
        area.x = ctx.x;
        area.y = ctx.y;
        area.lambda = cost_quant;
        MotionVector pred = Predictor(ctx, 0);
        IntegerSearchResult search;
        if (options.exhaustive) {
            IntegerSearch(area, pred, &search);
        } else {
            MotionVector starts[8];
            PredictiveSearch(area, pred, starts, SearchStarts(ctx, pred, starts), &search);
        }
        int cost = 0;
        MotionVector vectors[4];
        vectors[0] = RefineHalfSample(area, 0, 0, 16, search.macroblock, pred, &cost);
        CodeInterMacroblock(ctx, change ? kMbInterQ : kMbInter, quant, step, vectors, trial);
        consider();

        if (options.four_vectors) {
            RefineFourVectors(ctx, area, search, vectors);
            CodeInterMacroblock(ctx, kMbInter4V, quant, QuantStep{}, vectors, trial);
            consider();
        }

        if (options.intra) {
            CodeIntraMacroblock(ctx, true, quant, step, trial);
            consider();
        }
    }

    best->Restore(ctx);
    RecordMacroblock(ctx, *best);
}

}  // namespace qvenc
