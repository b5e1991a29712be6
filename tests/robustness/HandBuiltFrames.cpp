/*
 * Builds small H.263-style pictures bit by bit, using the decoder's own code tables, and strings
 * them into streams. Each picture is a header followed by its macroblocks, if it has any, and
 * padding to a whole byte. The seeds vary only the DC levels, so the same arguments give the same
 * bytes.
 */
#include "tests/robustness/HandBuiltFrames.h"

#include "decoder/CodeTables.h"
#include "decoder/PictureHeader.h"
#include "tests/support/BitWriter.h"

namespace qvtest {

namespace {

// MCBPC of an inter picture's INTRA macroblock without coded chroma: type 3
// in the bits above the two CBPC bits.
constexpr int kMcbpcInterIntra = 3 << 2;

unsigned SizeCode(int width, int height) {
    return static_cast<unsigned>(PictureSizeCodeOf(width, height));
}

// Size codes 0 and 1 carry the width and height explicitly, in 8 and 16 bits each; other codes
// imply them. The last 0 bit says that no extra information follows.
void PutHeader(BitWriter* w, const HeaderFields& h) {
    w->Put(1, 17).Put(h.version, 5).Put(h.temporal_ref & 0xff, 8);
    const unsigned code = SizeCode(h.width, h.height);
    w->Put(code, 3);
    if (code <= 1) {
        const unsigned bits = code == 0 ? 8 : 16;
        w->Put(static_cast<uint32_t>(h.width), bits).Put(static_cast<uint32_t>(h.height), bits);
    }
    w->Put(h.type, 2).Put(0, 1).Put(h.quant, 5).Put(0, 1);
}

// Partial macroblocks count as whole ones: 40x24 gives 3 * 2 = 6.
int MacroblockCount(const HeaderFields& h) {
    return ((h.width + 15) / 16) * ((h.height + 15) / 16);
}

// Six DC-only intra blocks; the DC levels avoid the two values a stream may
// not carry (0 and 128).
void PutDcBlocks(BitWriter* w, unsigned seed) {
    // Levels run from 16 to 115; seed 1 starts with 53, 106, 59.
    for (unsigned b = 0; b < 6; ++b)
        w->Put(16 + (seed * 37 + b * 53) % 100, 8);
}

Frame Finish(BitWriter& w) {
    w.Align();
    return w.Take();
}

}  // namespace

Frame IntraFrame(const HeaderFields& header, unsigned seed) {
    BitWriter w;
    PutHeader(&w, header);
    for (int i = 0; i < MacroblockCount(header); ++i) {
        // Stuffing stands before a macroblock and is not one itself, so i does not advance for it.
        if (i % 5 == 0)
            w.PutCode(mcbpc_intra, kMcbpcIntraStuffing);
        const bool with_quant = i % 3 == 0;
        // Value 4 is macroblock type 1 above two clear chroma bits: intra with a quantiser change,
        // whose 2-bit code must come after CBPY and before the blocks.
        w.PutCode(mcbpc_intra, with_quant ? 4 : 0);
        w.PutCode(cbpy_vlc, 0);
        if (with_quant)
            w.Put(static_cast<uint32_t>(i) % 4, 2);
        PutDcBlocks(&w, seed + static_cast<unsigned>(i));
    }
    return Finish(w);
}

// With intra_every 0 every macroblock is skipped; with 7, macroblocks 0, 7, 14 and so on are
// intra.
Frame InterFrame(const HeaderFields& header, unsigned intra_every, unsigned seed) {
    BitWriter w;
    PutHeader(&w, header);
    for (int i = 0; i < MacroblockCount(header); ++i) {
        const bool intra = intra_every != 0 && i % static_cast<int>(intra_every) == 0;
        if (!intra) {
            w.PutBit(1);  // COD: skipped
            continue;
        }
        w.PutBit(0);
        w.PutCode(mcbpc_inter, kMcbpcInterIntra);
        w.PutCode(cbpy_vlc, 0);
        PutDcBlocks(&w, seed + static_cast<unsigned>(i));
    }
    return Finish(w);
}

Frame EmptyPicture(const HeaderFields& header) {
    BitWriter w;
    PutHeader(&w, header);
    return Finish(w);
}

Stream HandBuiltStream(int width, int height, const char* name) {
    Stream s;
    s.name = name;
    s.width = width;
    s.height = height;
    // One set of fields is changed from picture to picture, so version 1, set for the fifth, also
    // holds for the sixth.
    HeaderFields h;
    h.width = width;
    h.height = height;
    s.frames.push_back(IntraFrame(h, 1));
    h.type = 1;
    h.temporal_ref = 1;
    s.frames.push_back(InterFrame(h, 7, 2));
    h.type = 2;
    h.temporal_ref = 2;
    s.frames.push_back(InterFrame(h, 3, 3));
    h.type = 3;
    h.temporal_ref = 3;
    s.frames.push_back(EmptyPicture(h));
    h.type = 1;
    h.temporal_ref = 4;
    h.version = 1;
    s.frames.push_back(InterFrame(h, 0, 0));
    h.type = 0;
    h.temporal_ref = 5;
    h.quant = 31;
    s.frames.push_back(IntraFrame(h, 6));
    return s;
}

Stream SizeChangingStream() {
    Stream s;
    s.name = "hand_size_changes";
    s.width = 128;
    s.height = 96;
    const struct { int width, height; } kSizes[] = {{128, 96}, {176, 144}, {40, 24}};
    unsigned tr = 0;
    for (const auto& size : kSizes) {
        // Fresh fields return the type to its default, so each size opens with an intra picture
        // and the inter picture after it has a reference of its own size.
        HeaderFields h;
        h.width = size.width;
        h.height = size.height;
        h.temporal_ref = tr++;
        s.frames.push_back(IntraFrame(h, tr));
        h.type = 1;
        h.temporal_ref = tr++;
        s.frames.push_back(InterFrame(h, 4, tr));
    }
    return s;
}

}  // namespace qvtest
