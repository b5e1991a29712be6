// NEON motion-compensation kernels (decoder/arm/McNeon.cpp), with the
// signatures of the McDsp_t entries; callable only where the CPU has NEON.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/McDsp.h"

void McCopyNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void McHorizontalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void McVerticalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void McDiagonalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);

void McCopyAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   ptrdiff_t residual_stride);
void McHorizontalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                         ptrdiff_t stride, ptrdiff_t residual_stride);
void McVerticalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                       ptrdiff_t stride, ptrdiff_t residual_stride);
void McDiagonalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                       ptrdiff_t stride, ptrdiff_t residual_stride);

// 16x16 predictions (one-vector luma without residual).
void McHorizontal16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void McVertical16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void McDiagonal16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);

// Skipped macroblocks: 16x16 (luma) and 8x8 (chroma) copies.
void McCopy16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);
void McCopy8Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride);

// The sides of a reference plane's rows (fill_sides16, fill_sides8).
void McFillSides16Neon(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride);
void McFillSides8Neon(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride);

// The chroma pairs of every phase, into a table's entries.
void McChromaPutNeon(McPutPairFn put[2][2]);
void McChromaAddNeon(McAddPairFn add[2][2]);
// The 16x16 predictions with residual on the coded quarters, every phase.
void McAdd16Neon(McAdd16Fn add16[2][2]);
