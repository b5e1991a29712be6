// BT.601 studio-range YUV to RGB through packed lookup tables.
//
// Each entry packs three 10-bit channel fields: R in bits 31..22, G in
// 21..12, B in 11..2, each with two guard bits on top of its 8-bit value.
// One pixel is y_impact[y] + v_impact[v] + u_impact[u] + kPixelConstant; a
// test of three guard bits (kClampMask) decides whether any channel needs
// clamping.
#pragma once

#include <cstdint>

#include "framework/IAllocator.h"

struct ColorConverter_t {
    uint32_t y_impact[256];
    uint32_t v_impact[256];
    uint32_t u_impact[256];
};

constexpr uint32_t kPixelConstant = 0x7fdff800u;
constexpr uint32_t kClampMask = 0x40100400u;

ColorConverter_t* OpenColorConverter(IAllocator* allocator);
void CloseColorConverter(ColorConverter_t* converter);
void SetYImpact(unsigned int* table);
void SetUVImpact(unsigned int* u_table, unsigned int* v_table);

// Shared chroma part of a pixel sum.
static inline uint32_t ChromaSum(const ColorConverter_t* c, unsigned u, unsigned v) {
    return c->v_impact[v] + c->u_impact[u] + kPixelConstant;
}

// Clamps a packed sum whose guard bits fired; every channel ends in 0..255.
static inline uint32_t ClampPacked(uint32_t s) {
    if (s & 0x400u)
        s = (s & 0x800u) ? (s & ~0x3ffu) + 0x400u : s | 0x3ffu;
    if (s & 0x100000u)
        s = (s & 0x200000u) ? (s & ~0xffc00u) + 0x100000u : s | 0xffc00u;
    if (s & 0x40000000u)
        s = (s & 0x80000000u) ? (s & ~0x3ff00000u) + 0x40000000u : (s | 0x3ff00000u) & 0x3fffffffu;
    return s;
}

// Luma added to a chroma sum, clamped when needed.
static inline uint32_t PixelSum(const ColorConverter_t* c, uint32_t chroma, unsigned y) {
    uint32_t s = chroma + c->y_impact[y];
    if (s & kClampMask)
        s = ClampPacked(s);
    return s;
}

static inline unsigned PackedR(uint32_t s) { return (s >> 22) & 0xff; }
static inline unsigned PackedG(uint32_t s) { return (s >> 12) & 0xff; }
static inline unsigned PackedB(uint32_t s) { return (s >> 2) & 0xff; }

// Opaque 32-bit pixel 0xAARRGGBB (bytes B, G, R, A in memory).
static inline uint32_t PackedToArgb(uint32_t s) {
    return 0xff000000u | PackedR(s) << 16 | PackedG(s) << 8 | PackedB(s);
}
