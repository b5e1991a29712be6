// The motion-compensation kernels of one decoder, as a table of function
// pointers filled once at open: the C reference first, then whatever the CPU
// allows (McDspInitX86 / McDspInitArm / McDspInitWasm).
//
// Input domain, for every entry and every level:
// - `src` is the top-left sample of an 8x8 prediction (16x16 for put16 and
//   copy16) in a bordered plane; the interpolating phases also read one
//   column to the right and one row below. No alignment of `src` or `dst` is assumed, and
//   any sample value 0..255 may occur.
// - `stride` is the row pitch of both `src` and `dst` in bytes (positive).
// - `residual` is 8 rows of int16, `residual_stride` elements apart, each
//   value in -8192..8191 (the inverse transform's range); prediction plus
//   residual is saturated on its 16-bit pattern: 0..255 stays, 256..4095
//   gives 255, anything else (every negative sum, 4096 and more) gives 0.
// - `add16` predicts a 16x16 luma block at one phase and adds the residual
//   (rows kLumaResidualStride apart) to the 8x8 quarters whose bit is set in
//   `coded` (the CBPY order: 8 top left, 4 top right, 2 bottom left, 1
//   bottom right); the other quarters get the prediction alone. Every
//   quarter's residual is readable memory, and in the quarters not coded its
//   values, whatever they are, change nothing.
// - The chroma pairs take the U and V blocks of one macroblock at one vector:
//   `src_u` and `src_v` are each the top-left sample of an 8x8 prediction in
//   its plane, with the same reach as above; `residual_u` and `residual_v`
//   are 8 rows of 8 int16 each (kChromaResidualStride), in the same range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/ResidualLayout.h"

// Prediction alone, and prediction plus residual, indexed [hy][hx]: the
// vertical and horizontal half-sample flags of the vector.
using McPutFn = void (*)(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
using McAddFn = void (*)(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                         ptrdiff_t stride, ptrdiff_t residual_stride);
using McCopyFn = void (*)(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
using McAdd16Fn = void (*)(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                           ptrdiff_t stride, unsigned coded);
// Both chroma blocks of a macroblock, at one phase, in one call.
using McPutPairFn = void (*)(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u,
                             uint8_t* dst_v, ptrdiff_t stride);
using McAddPairFn = void (*)(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                             const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v,
                             ptrdiff_t stride);

// The replicated sides of a reference plane: each of `height` rows (`stride`
// apart from `origin`) gets its first sample in the 16 (fill_sides16) or 8
// (fill_sides8) bytes before it and its last one, at `width - 1`, in as many
// after it; nothing else is written. `width` and `height` are at least 1, no
// alignment is assumed.
using McFillSidesFn = void (*)(uint8_t* origin, ptrdiff_t width, ptrdiff_t height,
                               ptrdiff_t stride);

struct McDsp_t {
    McPutFn put[2][2];
    McAddFn add[2][2];
    McPutFn put16[2][2];           // 16x16 prediction alone (one-vector luma, no residual)
    McAdd16Fn add16[2][2];         // 16x16 prediction, residual on the coded quarters
    McCopyFn copy16;               // 16x16 block copy (skipped luma)
    McCopyFn copy8;                // 8x8 block copy (skipped chroma)
    McPutPairFn chroma_put[2][2];  // U and V prediction alone
    McAddPairFn chroma_add[2][2];  // U and V prediction plus residual
    McFillSidesFn fill_sides16;    // luma sides (kPlaneBorder)
    McFillSidesFn fill_sides8;     // chroma sides (kChromaReach)
};

// A residual of zeros for the uncoded block of a chroma pair whose other
// block is coded: prediction plus zero is the prediction.
extern const int16_t kZeroChromaResidual[8 * kChromaResidualStride];

// The C reference entries, then the overrides of every level in `flags`
// (bits of ECpuFeature).
void McDspInit(McDsp_t* dsp, unsigned flags);
void McDspInitC(McDsp_t* dsp);
void McDspInitX86(McDsp_t* dsp, unsigned flags);
void McDspInitArm(McDsp_t* dsp, unsigned flags);
void McDspInitWasm(McDsp_t* dsp, unsigned flags);
