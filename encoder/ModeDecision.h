// Mode decision for one macroblock of an inter picture: skipped, INTER (or
// INTER+Q), INTER4V and INTRA (or INTRA+Q) are each coded for real and the
// one with the lowest rate-distortion cost is kept. A skipped macroblock
// without error ends the choice at once: no mode codes in fewer bits.
#pragma once

#include "encoder/Dquant.h"
#include "encoder/MacroblockCoder.h"
#include "encoder/MotionSearch.h"

namespace qvenc {

struct ModeOptions {
    bool skip = true;
    bool four_vectors = true;
    bool intra = true;
    bool exhaustive = false;  // every vector searched, or the predictive search
};

// Lagrangian cost x 100: distortion + 0.85 q^2 x bits.
int64_t CandidateCost(const MacroblockCandidate& candidate, int quant);

// Codes the macroblock at ctx in the cheapest mode: on return *best holds
// it, its samples are in the picture and its entries in mb_type and
// mb_vectors are as the decoder leaves them. `quant` is the quantiser before
// the macroblock, `step` the change wanted (carried only by the +Q types).
// `area` needs source, reference and stride; `trial` is scratch.
void CodeBestInterMode(const MacroblockContext& ctx, SearchArea area, int quant, QuantStep step,
                       const ModeOptions& options, MacroblockCandidate* best,
                       MacroblockCandidate* trial);

}  // namespace qvenc
