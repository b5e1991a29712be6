// The thirteen 8x8 motion-compensation kernels in C under their own names:
// prediction at one half-sample phase, alone (Zb) or with a residual added,
// in aligned and unaligned forms that give the same samples. Each is the C
// entry of the kernel table for its phase (McDspInitC), so they see samples
// and strides only, no decoder state. Input domain as in McDsp.h.
#pragma once

#include "decoder/McDsp.h"

using McKernelZb = void (*)(unsigned char* src, unsigned char* dst, int stride);
using McKernel = void (*)(unsigned char* src, short* residual, unsigned char* dst, int stride,
                          int residual_stride);

void AddIn8x8PlainCopyAlignedZb(unsigned char* src, unsigned char* dst, int stride);
void AddIn8x8PlainCopyUnAlignedZb(unsigned char* src, unsigned char* dst, int stride);
void AddIn8x8HorizInterpolateAlignedZb(unsigned char* src, unsigned char* dst, int stride);
void AddIn8x8HorizInterpolateUnalignedZb(unsigned char* src, unsigned char* dst, int stride);
void AddIn8x8VertInterpolateAlignedZb(unsigned char* src, unsigned char* dst, int stride);
void AddIn8x8VertInterpolateUnAlignedZb(unsigned char* src, unsigned char* dst, int stride);
void AddIn8x8DiagonalInterpolateZb(unsigned char* src, unsigned char* dst, int stride);

// The C side fills of the table (fill_sides16, fill_sides8), which the
// encoder's planes use as well.
void McFillSides16C(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride);
void McFillSides8C(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride);

void AddIn8x8PlainCopyAligned(unsigned char* src, short* residual, unsigned char* dst, int stride,
                              int residual_stride);
void AddIn8x8PlainCopyUnAligned(unsigned char* src, short* residual, unsigned char* dst, int stride,
                                int residual_stride);
void AddIn8x8HorizInterpolate(unsigned char* src, short* residual, unsigned char* dst, int stride,
                              int residual_stride);
void AddIn8x8VertInterpolateAligned(unsigned char* src, short* residual, unsigned char* dst,
                                    int stride, int residual_stride);
void AddIn8x8VertInterpolateUnaligned(unsigned char* src, short* residual, unsigned char* dst,
                                      int stride, int residual_stride);
void AddIn8x8DiagonalInterpolate(unsigned char* src, short* residual, unsigned char* dst,
                                 int stride, int residual_stride);
