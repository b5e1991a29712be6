// The inverse-transform entry points of one decoder, as a table of function
// pointers filled once at open: the C reference first, then whatever the CPU
// allows (IdctDspInitX86 / IdctDspInitArm / IdctDspInitWasm).
//
// Input domain, for every entry and every level:
// - `block` is 64 int32 coefficients in raster order, 16-byte aligned, each
//   in -2048..2047 (dequantised and clipped). `full` and `intra` read all of
//   them; `ten` only column 0 rows 0-3, column 1 rows 0-3, column 2 rows 0-1
//   and column 3 row 0, the rest being zero; `dc` only block[0]; the
//   entries of a shape (IdctShape) only the rows and columns it leaves, the
//   rest being zero. No entry but `intra_clear` writes the block: the block
//   decoder keeps it zero between blocks by clearing only the coefficients
//   it stored, or by leaving that to `intra_clear`, which returns with the
//   whole block zero.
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

// Which halves of a block are known to be zero, as the block decoder knows
// from the last scan position it stored: bit 0 for rows 4-7, bit 1 for
// columns 4-7. The entries of the narrower shapes test nothing; those for
// any block may test the block for zero halves themselves (many a block the
// scan position cannot narrow has one: its RUNs skip it).
enum IdctShape : int {
    kIdctAny = 0,          // any coefficients
    kIdctLowRows = 1,      // rows 4-7 zero
    kIdctLowColumns = 2,   // columns 4-7 zero
    kIdctLowQuarter = 3,   // only rows 0-3 of columns 0-3
};
constexpr int kIdctShapes = 4;

struct IdctDsp_t {
    IdctResidualFn full[kIdctShapes];  // by IdctShape
    IdctResidualFn ten;                // the 10 low-frequency positions only
    IdctResidualFn dc;                 // DC only
    IdctIntraFn intra[kIdctShapes];    // by IdctShape, clamped to samples
    // As `intra`, then the block is all zero (the rows and columns of the
    // shape cleared). Null at the levels without them (C included), where
    // the block decoder calls `intra` and clears what it stored itself.
    IdctIntraFn intra_clear[kIdctShapes];
};

void IdctDspInit(IdctDsp_t* dsp, unsigned flags);
void IdctDspInitC(IdctDsp_t* dsp);
void IdctDspInitX86(IdctDsp_t* dsp, unsigned flags);
void IdctDspInitArm(IdctDsp_t* dsp, unsigned flags);
void IdctDspInitWasm(IdctDsp_t* dsp, unsigned flags);
