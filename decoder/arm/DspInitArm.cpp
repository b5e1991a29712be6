// The decoder's NEON overrides, taken when the CPU reports NEON. This unit
// keeps the baseline flags: it only stores the addresses of the NEON
// kernels, which run nowhere else.
#include "decoder/IdctDsp.h"
#include "decoder/McDsp.h"
#include "decoder/arm/IdctNeon.h"
#include "decoder/arm/McNeon.h"
#include "framework/CpuFeatures.h"

// Without the NEON bit the table is left untouched, so entries stored earlier stay in force.
void McDspInitArm(McDsp_t* dsp, unsigned flags) {
    if ((flags & kCpuNeon) == 0)
        return;
    // The first index turns on the vertical step and the second the horizontal one, so [1][1]
    // takes the diagonal kernel.
    dsp->put[0][0] = McCopyNeon;
    dsp->put[0][1] = McHorizontalNeon;
    dsp->put[1][0] = McVerticalNeon;
    dsp->put[1][1] = McDiagonalNeon;
    dsp->add[0][0] = McCopyAddNeon;
    dsp->add[0][1] = McHorizontalAddNeon;
    dsp->add[1][0] = McVerticalAddNeon;
    dsp->add[1][1] = McDiagonalAddNeon;
    dsp->put16[0][0] = McCopy16Neon;
    dsp->put16[0][1] = McHorizontal16Neon;
    dsp->put16[1][0] = McVertical16Neon;
    dsp->put16[1][1] = McDiagonal16Neon;
    dsp->copy16 = McCopy16Neon;
    dsp->copy8 = McCopy8Neon;
    dsp->fill_sides16 = McFillSides16Neon;
    dsp->fill_sides8 = McFillSides8Neon;
    McAdd16Neon(dsp->add16);
    McChromaPutNeon(dsp->chroma_put);
    McChromaAddNeon(dsp->chroma_add);
}

void IdctDspInitArm(IdctDsp_t* dsp, unsigned flags) {
    if ((flags & kCpuNeon) == 0)
        return;
    // The template arguments must match the slot: <true, true> reads only rows 0-3 of columns 0-3,
    // so in the kIdctAny slot it would drop the other 48 coefficients.
    dsp->full[kIdctAny] = InvDctShapeNeon<false, false>;
    dsp->full[kIdctLowRows] = InvDctShapeNeon<true, false>;
    dsp->full[kIdctLowColumns] = InvDctShapeNeon<false, true>;
    dsp->full[kIdctLowQuarter] = InvDctShapeNeon<true, true>;
    dsp->ten = InvDct10FixedPointNeon;
    // Uses block[0] alone and fills all 64 outputs with one value: 100 gives (400 + 16) >> 5 = 13.
    dsp->dc = InvDct1FixedPointNeon;
    dsp->intra[kIdctAny] = InvDctIntraShapeNeon<false, false>;
    dsp->intra[kIdctLowRows] = InvDctIntraShapeNeon<true, false>;
    dsp->intra[kIdctLowColumns] = InvDctIntraShapeNeon<false, true>;
    dsp->intra[kIdctLowQuarter] = InvDctIntraShapeNeon<true, true>;
    // These also zero the block after the transform, but only the rows and columns their shape
    // covers, so a nonzero coefficient outside it would remain in the block.
    dsp->intra_clear[kIdctAny] = InvDctIntraClearShapeNeon<false, false>;
    dsp->intra_clear[kIdctLowRows] = InvDctIntraClearShapeNeon<true, false>;
    dsp->intra_clear[kIdctLowColumns] = InvDctIntraClearShapeNeon<false, true>;
    dsp->intra_clear[kIdctLowQuarter] = InvDctIntraClearShapeNeon<true, true>;
}
