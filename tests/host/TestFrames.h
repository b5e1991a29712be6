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
#include "decoder/PictureHeader.h"
#include "tests/support/BitWriter.h"
#include "tests/support/TestColours.h"

// Size codes of the picture header with a fixed size.
enum TestSizeCode : unsigned {
    kSize352x288 = 2,
    kSize176x144 = 3,
    kSize128x96 = 4,
};

struct TestPicture {
    unsigned size_code;  // 0 and 1 take `width` and `height` from the header
    int width;
    int height;
    int type = kPictureIntra;  // kPictureIntra or kPictureInter
    int shift = 0;  // colour of macroblock 0
};

inline TestPicture TestPictureOfCode(unsigned size_code, int type = kPictureIntra, int shift = 0) {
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
    return {1, width, height, kPictureIntra, 0};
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
    w.Put(static_cast<uint32_t>(p.type), 2).Put(0, 1).Put(8, 5).Put(0, 1);
}

// An intra picture as described above, or an inter picture whose macroblocks
// are all skipped (a copy of the reference picture).
inline std::vector<uint8_t> BuildTestFrame(const TestPicture& p) {
    BitWriter w;
    PutTestPictureHeader(w, p);
    int count = TestMacroblockColumns(p) * TestMacroblockRows(p);
    for (int mb = 0; mb < count; ++mb) {
        if (p.type != kPictureIntra) {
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
