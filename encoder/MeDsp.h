// The motion-estimation kernels of one encoder, as a table of function
// pointers filled once when the encoder opens: the C reference first, then
// whatever the CPU allows (MeDspInitX86 / MeDspInitArm). The search calls
// through the table and never tests CPU features itself.
//
// Input domain, for every entry and every level:
// - `src` is the top-left sample of a 16x16 (sad16*, quad16) or 8x8 (sad8)
//   block of the source picture, `ref` the top-left sample of the
//   prediction in a bordered reference plane; the half-sample entries also
//   read one column to the right and one row below `ref`'s block. No
//   alignment of either pointer is assumed, and any sample value 0..255 may
//   occur.
// - `stride` is the row pitch of both, in bytes (positive).
// Every entry returns exactly what the C reference returns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvenc {

// The sum of absolute differences between the source block and the
// prediction at a half-sample phase: `hx`, `hy` the horizontal and vertical
// half-sample flags; the prediction is the decoder's ((a + b + 1) >> 1 on
// one axis, (a + b + c + d + 2) >> 2 on both).
using SadFn = int (*)(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride);
// The four 8x8 SADs of a 16x16 area at a whole-sample vector, raster order.
using SadQuadFn = void (*)(const uint8_t* src, const uint8_t* ref, ptrdiff_t stride, int sad[4]);

struct MeDsp {
    SadQuadFn quad16;
    SadFn sad16[2][2];  // [hy][hx]
    SadFn sad8[2][2];
};

// The C reference entries, then the overrides of every level in `flags`
// (bits of ECpuFeature).
void MeDspInit(MeDsp* dsp, unsigned flags);
void MeDspInitC(MeDsp* dsp);
void MeDspInitX86(MeDsp* dsp, unsigned flags);
void MeDspInitArm(MeDsp* dsp, unsigned flags);

}  // namespace qvenc
