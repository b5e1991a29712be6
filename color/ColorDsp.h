// The colour-conversion kernels of one decompress context, as a table of
// function pointers filled once at open: the C reference first, then
// whatever the CPU allows (ColorDspInitX86 / ColorDspInitArm /
// ColorDspInitWasm).
//
// Input domain, for every entry and every level:
// - `cc` is an opened colour converter; every Y, U and V sample value 0..255
//   may occur. Each pixel's colour is the packed sum and clamp of the tables,
//   exactly (the per-channel clamp it is equal to may be used instead).
// - Luma rows, chroma rows and outputs have no alignment; `width` and
//   `count` are >= 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct ColorConverter_t;

// A 16-bit layout as three mask-and-shift steps taken straight from a packed
// sum (R value in bits 29..22, G in 19..12, B in 9..2), plus constant bits:
// pixel = (s >> r_shift & r_mask) | (s >> g_shift & g_mask)
//       | (s >> b_shift & b_mask) | fixed.
struct Rgb16Layout_t {
    unsigned r_shift;
    uint32_t r_mask;
    unsigned g_shift;
    uint32_t g_mask;
    unsigned b_shift;
    uint32_t b_mask;
    uint32_t fixed;
};

// True when each mask reads only its own channel's eight value bits, placed
// at most eight bits up, and `fixed` fits 16 bits: the layout can then be
// built from the channel bytes in 16-bit lanes. The vector spans take only
// such layouts (the blitters' three are) and convert any other through the
// tables: a guard bit, which clamping may set, has no form in the channel
// bytes.
bool Rgb16LayoutFitsLanes(const Rgb16Layout_t& l);

// `width` pixels of picture row y0 into BGRA at d0 (bytes B, G, R, A, alpha
// 255), pixel pair i taking chroma sample i of `u` and `v`, an odd last pixel
// chroma sample width / 2. With y1 not null, picture row y1 into d1 the same
// way, from the same chroma row.
using BgraRowsFn = void (*)(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                            const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1,
                            int width);
// `count` pixels of one row from luma `y` on, the first chroma sample at `u`,
// `v`. With `odd` set, the first pixel is the second of its column pair: it
// takes chroma sample 0 alone and the pairs start with the next pixel.
using Span32Fn = void (*)(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, uint32_t* out, int count, bool odd);
using Span16Fn = void (*)(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, uint16_t* out, int count, bool odd,
                          const Rgb16Layout_t& layout);

struct ColorDsp_t {
    BgraRowsFn bgra_rows;
    Span32Fn span32;
    Span16Fn span16;
};

void ColorDspInit(ColorDsp_t* dsp, unsigned flags);
void ColorDspInitC(ColorDsp_t* dsp);
void ColorDspInitX86(ColorDsp_t* dsp, unsigned flags);
void ColorDspInitArm(ColorDsp_t* dsp, unsigned flags);
void ColorDspInitWasm(ColorDsp_t* dsp, unsigned flags);

// The C reference entries.
void BgraRowsC(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
               const uint8_t* v, uint8_t* d0, uint8_t* d1, int width);
void Span32C(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
             uint32_t* out, int count, bool odd);
void Span16C(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u, const uint8_t* v,
             uint16_t* out, int count, bool odd, const Rgb16Layout_t& layout);
