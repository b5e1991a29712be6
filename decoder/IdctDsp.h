// The inverse-transform entry points of one decoder, as a table of function
// pointers filled once at open: the C reference first, then whatever the CPU
// allows (IdctDspInitX86 / IdctDspInitArm / IdctDspInitWasm).
//
// Input domain, for every entry and every level:
// - `block` is 64 int32 coefficients in raster order, 16-byte aligned, each
//   in -2048..2047 (dequantised and clipped). `full` and `intra` read all of
//   them; `ten` only column 0 rows 0-3, column 1 rows 0-3, column 2 rows 0-1
//   and column 3 row 0, the rest being zero; `dc` only block[0]. No entry
//   writes the block: the block decoder keeps it zero between blocks by
//   clearing only the coefficients it stored.
// - The arithmetic is 32-bit two's complement and wraps; residual outputs are
//   the low 16 bits of each row result (extreme patterns wrap), intra
//   outputs are clamped on that 16-bit pattern (0..255 stays, 256..4095 gives
//   255, the rest 0; a row without AC clamps its signed value instead).
// - `out` rows are `stride` elements apart (int16 for the residual entries,
//   bytes for `intra`); no alignment is assumed.
#pragma once

#include <cstddef>
#include <cstdint>

using IdctResidualFn = void (*)(int32_t* block, int16_t* out, ptrdiff_t stride);
using IdctIntraFn = void (*)(int32_t* block, uint8_t* out, ptrdiff_t stride);

struct IdctDsp_t {
    IdctResidualFn full;  // any coefficients
    IdctResidualFn ten;   // the 11 low-frequency positions only
    IdctResidualFn dc;    // DC only
    IdctIntraFn intra;    // any coefficients, clamped to samples
};

void IdctDspInit(IdctDsp_t* dsp, unsigned flags);
void IdctDspInitC(IdctDsp_t* dsp);
void IdctDspInitX86(IdctDsp_t* dsp, unsigned flags);
void IdctDspInitArm(IdctDsp_t* dsp, unsigned flags);
void IdctDspInitWasm(IdctDsp_t* dsp, unsigned flags);
