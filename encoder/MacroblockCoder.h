// One macroblock coded in one mode: its bits, the syntax it used, and its
// reconstruction, written into the current picture through the decoder's own
// dequantisation, inverse DCT and motion compensation. The picture coder
// tries several modes per macroblock and keeps the cheapest.
#pragma once

#include <cstdint>

#include "decoder/DecodeInstance.h"
#include "encoder/BitSink.h"
#include "encoder/BorderedPicture.h"
#include "encoder/Dquant.h"
#include "encoder/MotionSearch.h"
#include "encoder/SyntaxStats.h"

namespace qvenc {

// Where the macroblock lies and what it reads and writes.
struct MacroblockContext {
    const BorderedPicture* source = nullptr;
    BorderedPicture* current = nullptr;
    BorderedPicture* reference = nullptr;  // null in intra pictures
    int16_t* mb_type = nullptr;            // per macroblock, as the decoder keeps it
    macroblockvec_t* mb_vectors = nullptr;
    // The vectors of the last inter picture, as mb_vectors held them after
    // it; null before the first one.
    const macroblockvec_t* previous_vectors = nullptr;
    int version = 0;
    int index = 0;  // raster index
    int x = 0;      // luma position of the top-left sample
    int y = 0;
    bool first_row = false;
};

constexpr int kMbSkipped = -1;

struct MacroblockCandidate {
    int type = kMbSkipped;  // kMbSkipped, or a type of DecodeInstance.h
    int quant = 0;          // quantiser after the macroblock
    MotionVector vectors[4];
    BitSink bits;
    SyntaxStats stats;
    int64_t distortion = 0;  // sum of squared errors over Y, U and V
    uint8_t recon[384];      // the macroblock's samples: Y 16x16, U 8x8, V 8x8

    void Reset();
    // Writes the saved samples back into the picture at the macroblock.
    void Restore(const MacroblockContext& ctx) const;
};

// Intra macroblock (INTRA, or INTRA+Q with `step`) in an intra picture or,
// with `inter_picture`, in an inter picture (COD first).
void CodeIntraMacroblock(const MacroblockContext& ctx, bool inter_picture, int quant,
                         QuantStep step, MacroblockCandidate* out);

// INTER (one vector) or, with `step`, INTER+Q; or INTER4V with four vectors.
void CodeInterMacroblock(const MacroblockContext& ctx, int type, int quant, QuantStep step,
                         const MotionVector vectors[4], MacroblockCandidate* out);

// Skipped: the co-located reference macroblock, one COD bit.
void CodeSkippedMacroblock(const MacroblockContext& ctx, int quant, MacroblockCandidate* out);

// Sets the macroblock's entries in mb_type and mb_vectors as the decoder
// leaves them after decoding `candidate`.
void RecordMacroblock(const MacroblockContext& ctx, const MacroblockCandidate& candidate);

}  // namespace qvenc
