// What the macroblock layers of intra and inter pictures share: the working
// state of one picture (quantiser, MCBPC and CBPY holders), the DQUANT step,
// the raster walk over the macroblocks with its plane pointers, and the six
// intra blocks of a macroblock. Internal to the frame decoder.
//
// A picture's macroblock layer looks like this:
//
//     MacroblockState_t s;
//     BeginMacroblockState(&s, decoder, &picture);
//     MacroblockWalk_t w;
//     for (BeginMacroblockWalk(decoder, &w); !MacroblockWalkDone(decoder, &w);
//          NextMacroblock(decoder, &w)) {
//         ... read MCBPC with ReadMcbpc, CBPY with ReadCbpy, DQUANT with
//         ApplyDquant when the type says so, then the blocks ...
//         decoder->mb_quant[w.index] = s.quant;
//     }
//
// Reader failures never stop the walk: a failed read yields 0 and a failed
// lookup leaves the holder as it was, so a damaged picture is decoded to its
// end and the frame decode returns the reader's error afterwards. The one
// exception is a failed MCBPC lookup while the holder has the stuffing
// value: the layer would then repeat the same failing lookup forever, so
// ReadMcbpc reports it and the walk must end at once.
#pragma once

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/Huffman.h"
#include "decoder/PictureHeader.h"

constexpr int kMinQuant = 1;
constexpr int kMaxQuant = 31;
constexpr unsigned kDquantBits = 2;

// Working state of one picture's macroblock layer; nothing of it survives
// the picture.
struct MacroblockState_t {
    DecodeInstance_t* decoder;
    fifo_t* fifo;   // the decoder's reader
    int version;    // escape format, passed to every block decode
    int quant;      // current quantiser: the header's until the first DQUANT
    int mcbpc;      // last MCBPC decoded; 0 at the start of every picture
    int cbpy;       // last CBPY held; after an inter macroblock, its inverted value
};

void BeginMacroblockState(MacroblockState_t* s, DecodeInstance_t* decoder,
                          const Picture_t* picture);

// DQUANT: 2 bits index a quantiser change; the result is clamped to 1..31.
// Only DQUANT clamps, so a picture quantiser of 0 stays 0 until the first
// DQUANT. A missing field reads as 0, that is as -1.
static inline void ApplyDquant(MacroblockState_t* s) {
    int q = s->quant + nDeltaQuantTable[FifoRead(s->fifo, kDquantBits)];
    if (q < kMinQuant)
        q = kMinQuant;
    else if (q > kMaxQuant)
        q = kMaxQuant;
    s->quant = q;
}

// Looks up one MCBPC code in `tree` into the holder. False when the walk must
// end: the lookup failed while the holder has the `stuffing` value.
static inline bool ReadMcbpc(MacroblockState_t* s, const void* tree, int stuffing) {
    if (HuffLookup(s->fifo, tree, &s->mcbpc))
        return true;
    return s->mcbpc != stuffing;
}

// Looks up one CBPY code into the holder (kept when the lookup fails).
static inline void ReadCbpy(MacroblockState_t* s) {
    HuffLookup(s->fifo, s->decoder->support->cbpy_table, &s->cbpy);
}

// Position of the current macroblock in the raster walk over the picture
// being decoded, planes[cur_buffer].
struct MacroblockWalk_t {
    int x;                  // luma column of the top-left sample
    int y;                  // luma row of the top-left sample
    int index;              // raster index into mb_type, mb_quant, mb_vectors
    long first_row;         // 1 while the walk is in the first macroblock row
    unsigned char* dst_y;   // top-left luma sample
    unsigned char* dst_u;   // top-left sample of each chroma plane
    unsigned char* dst_v;
};

void BeginMacroblockWalk(const DecodeInstance_t* decoder, MacroblockWalk_t* w);

static inline bool MacroblockWalkDone(const DecodeInstance_t* decoder, const MacroblockWalk_t* w) {
    return w->index >= decoder->mb_count;
}

// Steps to the next macroblock in raster order; the plane pointers advance by
// addition, 16 / 8 / 8 samples within a row and to the next macroblock row at
// its end.
static inline void NextMacroblock(const DecodeInstance_t* decoder, MacroblockWalk_t* w) {
    ++w->index;
    w->x += 16;
    w->dst_y += 16;
    w->dst_u += 8;
    w->dst_v += 8;
    if (w->x < decoder->padded_width)
        return;
    w->x = 0;
    w->y += 16;
    w->first_row = 0;
    w->dst_y += 16 * decoder->luma_stride - decoder->padded_width;
    const int chroma_step = 8 * decoder->chroma_stride - decoder->padded_width / 2;
    w->dst_u += chroma_step;
    w->dst_v += chroma_step;
}

// The six intra blocks of a macroblock, straight into the picture: luma 1 to
// 4 coded as CBPY bits 3 to 0, then U and V coded as MCBPC bits 1 and 0.
void DecodeIntraMacroblock(MacroblockState_t* s, const MacroblockWalk_t* w);

// The macroblock layer of an inter (1) or disposable inter (2) picture into
// planes[cur_buffer], predicted from planes[1 - cur_buffer]. 0, or 44 for a
// macroblock type outside 0 to 4, which ends the frame decode at once.
// Reader failures are left in the reader for the frame decode to collect.
int DecodeInterPicture(DecodeInstance_t* decoder, const Picture_t* picture);
