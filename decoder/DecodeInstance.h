// The whole state of one decoder, and the plane layout of its pictures.
//
// Plane layout: a picture buffer is three 8-bit planes, Y at full size and U,
// V at half size both ways (4:2:0). Every plane has a 16-sample border on all
// four sides. The luma stride is padded_width + 32, the chroma stride
// padded_width / 2 + 32, where the padded sizes round the picture up to a
// multiple of 16. The pointers in `planes` are the first visible sample:
// allocation start + 16 rows + 16 samples. Strides are multiples of 8 and
// origins lie on 16-byte boundaries, so every row of every 8x8 block starts on
// an 8-byte boundary; the word-wide block writes rely on that. Before an inter
// picture the reference's borders are filled by edge replication, so motion
// compensation may read up to 16 samples outside the decoded area.
#pragma once

#include <cstdint>

#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"
#include "decoder/QVBitStream.h"
#include "decoder/ResidualLayout.h"
#include "framework/CQuorvaneSupport.h"

struct macroblockvec_t {
    struct {
        int32_t x;
        int32_t y;
    } vec[4];  // half samples; one per luma block, vec[0] for one-vector types
};

// What a macroblock of an inter picture leaves for the prediction of the
// vectors of its neighbours to the right and below: the vectors of its luma
// blocks 2, 3 and 4 (vec[1] to vec[3] of a four-vector macroblock, vec[0]
// three times for a one-vector one, zero for a skipped or intra one). Every
// component lies in -32..31, so a byte holds it.
struct VectorCandidates_t {
    struct {
        int8_t x;
        int8_t y;
    } vec[3];
};

// Macroblock types of inter pictures, as stored in mb_type.
enum : int16_t {
    kMbInter = 0,
    kMbInterQ = 1,
    kMbInter4V = 2,
    kMbIntra = 3,
    kMbIntraQ = 4,
};

constexpr int kPlaneBorder = 16;
// How far a decoded chroma vector (-16..15 half samples) reads outside its
// plane: 8 samples on every side, interpolation included, so the decoder
// replicates no more of the chroma borders.
constexpr int kChromaReach = 8;
constexpr int kCoefficientEntries = 64;
// One entry per 13-bit pattern: the longest TCOEF table code (12 bits) with
// its sign bit.
constexpr unsigned kShortEventBits = 13;
constexpr unsigned kShortEventEntries = 1u << kShortEventBits;
// Largest width or height a decoder opens for; a header can announce up to
// 65535 x 65535, and such a size would make one open take gigabytes.
constexpr int kMaxPictureDimension = 4096;

struct DecodeInstance_t {
    int32_t padded_width;
    int32_t padded_height;
    int32_t mb_count;
    int32_t frame_count;
    fifo_t* fifo;
    int32_t width;
    int32_t height;
    int16_t* mb_type;
    int32_t* mb_quant;
    macroblockvec_t* mb_vectors;
    // The candidate row of the inter picture being decoded, in mb_vectors'
    // allocation after the records: padded_width / 16 + 2 entries. Entry
    // c + 1 belongs to column c: while a macroblock row is decoded, the
    // entries left of the current column hold that row's macroblocks, the
    // others the row above. Entries 0 and padded_width / 16 + 1 stay zero,
    // the missing neighbours beside the picture's left and right edges.
    VectorCandidates_t* mv_candidates;
    int32_t cur_buffer;
    unsigned char* planes[2][3];
    int32_t luma_stride;
    int32_t chroma_stride;
    int32_t deblocking_method;
    CQuorvaneSupport* support;
    int16_t* residual;
    // The coefficients of the block being decoded, 64 int32 in raster order
    // on a 32-byte boundary, in the residual's allocation after it. All zero
    // between blocks: each block decode clears what it stored.
    int32_t* coefficients;
    // Kernels chosen for this decoder's CPU level when it opened.
    McDsp_t mc;
    IdctDsp_t idct;
    // Of the last frame whose macroblocks were started: the first macroblock
    // during which the reader's error was set, or at which the walk was
    // refused, so the ones before it were read from intact bits; -1 once a
    // frame decodes, fails before its macroblocks, or the note is taken
    // (H263ConcealFrame). damaged_type is that frame's picture type.
    int32_t damaged_mb;
    int32_t damaged_type;
    // Picture type of the picture last handed out (decoded or concealed);
    // -1 before the first.
    int32_t shown_type;
    // One byte per macroblock, in mb_type's allocation after the types: 1
    // where both picture buffers are known to hold the same samples (a
    // skipped macroblock was copied there), 0 where they may differ. A
    // skipped macroblock whose byte is 1 needs no copy: the picture it is
    // decoded into already holds the reference's samples. Every write to a
    // macroblock of either buffer keeps its byte true; 0 is always safe.
    unsigned char* mb_same;
    // Every TCOEF table event with its sign bit, by the next 13 bits of the
    // stream, filled at open from the TCOEF tree (layout in
    // DecompressBlock.cpp): all but escapes in one table step. Last, so
    // that the fields before it are within short offsets of the record's
    // start.
    uint16_t short_events[kShortEventEntries];
};

// Notes the macroblock being started while the reader has no error: the
// first one started with the error set is one after the damaged one.
static inline void NoteIntactMacroblock(DecodeInstance_t* d, int index) {
    if (d->fifo->error == 0)
        d->damaged_mb = index;
}

// Offsets in bytes from a plane's allocation start to its origin.
static inline int LumaOriginOffset(int padded_width) {
    return kPlaneBorder * (padded_width + 2 * kPlaneBorder + 1);
}
static inline int ChromaOriginOffset(int padded_width) {
    return kPlaneBorder * (padded_width / 2 + 2 * kPlaneBorder + 1);
}
