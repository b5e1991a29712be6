// Six colours whose 32-bit and 16-bit pixels are known exactly, for tests of
// the blitters and of whole frames made of flat macroblocks.
#pragma once

#include <cstdint>

#include "color/RgbBlitters.h"

struct TestColour {
    uint8_t y, u, v;
    uint32_t argb;      // 0xAARRGGBB: bytes B, G, R, A in memory
    uint16_t rgb555;    // host format 4 (and every format but 5 and 6)
    uint16_t rgb565;    // host format 5
    uint16_t argb4444;  // host format 6
};

inline constexpr TestColour kTestColours[] = {
    {128, 128, 128, 0xFF828282u, 0x4210, 0x8410, 0xF888},
    {235, 128, 128, 0xFFFEFEFEu, 0x7FFF, 0xFFDF, 0xFFFF},
    {16, 128, 128, 0xFF000000u, 0x0000, 0x0000, 0xF000},
    {81, 90, 240, 0xFFFE0000u, 0x7C00, 0xF800, 0xFF00},
    {145, 54, 34, 0xFF00FF00u, 0x03E0, 0x07C0, 0xF0F0},
    {41, 240, 110, 0xFF0000FEu, 0x001F, 0x001F, 0xF00F},
};
inline constexpr int kTestColourCount = sizeof kTestColours / sizeof kTestColours[0];

// Packs 8-bit channels into a host 16-bit format the way the blitters do:
// the top bits of each channel, green with five bits in RGB565 too (bit 5
// stays clear), every format but 5 and 6 packed as RGB555.
inline uint16_t PackRgb16(unsigned r, unsigned g, unsigned b, EPixelFormat format) {
    switch (format) {
    case ePixelFormatRGB565:
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
    case ePixelFormatARGB4444:
        return static_cast<uint16_t>(0xf000u | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    default:
        return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    }
}
