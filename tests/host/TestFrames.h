// Compressed frames for the plug-in tests and the test host, and the pixels
// they must come out as.
//
// An intra test picture gives every macroblock one flat colour: its four
// luma blocks and its two chroma blocks carry only an INTRADC value, so every
// sample of the macroblock is that value. Macroblock i (raster order) takes
// colour (i + shift) % 6 of kTestColours, whose 32-bit and 16-bit pixels are
// known exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "decoder/CodeTables.h"
#include "tests/support/BitWriter.h"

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

// Size codes of the picture header with a fixed size.
enum TestSizeCode : unsigned {
    kSize352x288 = 2,
    kSize176x144 = 3,
    kSize128x96 = 4,
};

enum TestPictureType : unsigned {
    kTestIntra = 0,
    kTestInter = 1,
};

struct TestPicture {
    unsigned size_code;  // 0 and 1 take `width` and `height` from the header
    int width;
    int height;
    unsigned type = kTestIntra;
    int shift = 0;  // colour of macroblock 0
};

inline TestPicture TestPictureOfCode(unsigned size_code, unsigned type = kTestIntra,
                                     int shift = 0) {
    switch (size_code) {
    case kSize352x288:
        return {size_code, 352, 288, type, shift};
    case kSize176x144:
        return {size_code, 176, 144, type, shift};
    default:
        return {kSize128x96, 128, 96, type, shift};
    }
}

// A picture of size code 1 announcing any 16-bit size (for damaged headers).
inline TestPicture TestPictureOfSize(int width, int height) {
    return {1, width, height, kTestIntra, 0};
}

inline int TestMacroblockColumns(const TestPicture& p) { return (p.width + 15) / 16; }
inline int TestMacroblockRows(const TestPicture& p) { return (p.height + 15) / 16; }

inline const TestColour& TestColourAt(const TestPicture& p, int x, int y) {
    int mb = (y / 16) * TestMacroblockColumns(p) + x / 16;
    return kTestColours[(mb + p.shift) % kTestColourCount];
}

inline void PutTestPictureHeader(BitWriter& w, const TestPicture& p) {
    w.Put(1, 17).Put(0, 5).Put(0, 8).Put(p.size_code, 3);
    if (p.size_code == 0)
        w.Put(static_cast<uint32_t>(p.width), 8).Put(static_cast<uint32_t>(p.height), 8);
    else if (p.size_code == 1)
        w.Put(static_cast<uint32_t>(p.width), 16).Put(static_cast<uint32_t>(p.height), 16);
    w.Put(p.type, 2).Put(0, 1).Put(8, 5).Put(0, 1);
}

// An intra picture as described above, or an inter picture whose macroblocks
// are all skipped (a copy of the reference picture).
inline std::vector<uint8_t> BuildTestFrame(const TestPicture& p) {
    BitWriter w;
    PutTestPictureHeader(w, p);
    int count = TestMacroblockColumns(p) * TestMacroblockRows(p);
    for (int mb = 0; mb < count; ++mb) {
        if (p.type != kTestIntra) {
            w.PutBit(1);  // COD: not coded
            continue;
        }
        const TestColour& c = kTestColours[(mb + p.shift) % kTestColourCount];
        w.PutCode(mcbpc_intra, 0).PutCode(cbpy_vlc, 0);
        for (int block = 0; block < 4; ++block)
            w.Put(c.y, 8);
        w.Put(c.u, 8).Put(c.v, 8);
    }
    return w.Align().Take();
}

// The frame as the host hands it over when it is not embedded.
inline std::vector<uint8_t> WithPrefix(uint8_t prefix, const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> out(frame.size() + 1, prefix);
    for (size_t i = 0; i < frame.size(); ++i)
        out[i + 1] = frame[i];
    return out;
}
