// Motion compensation of one inter macroblock and the copy of a skipped one,
// defined here so that the macroblock loop calls the kernels itself: the
// vector arithmetic and the choice of kernel take fewer instructions than a
// call with the macroblock's description would.
//
// No coordinate is checked: vector components lie in -32..31 (chroma
// -16..15), so a block at the picture's edge reads at most 16 luma and 8
// chroma samples into the reference's border, which is filled by edge
// replication before every inter picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/DecodeInstance.h"
#include "decoder/McDsp.h"
#include "decoder/ResidualLayout.h"

// What motion compensation of one picture works with: the kernels, the
// reference planes (Y, U, V, borders filled) and the strides of both the
// reference and the picture being decoded.
struct McPicture_t {
    const McDsp_t* dsp;
    unsigned char* const* reference;
    int luma_stride;
    int chroma_stride;
};

// One macroblock to predict or copy: its luma position, the top-left sample
// of its blocks in the picture being decoded, and for an inter macroblock
// its vectors, its residual (kResidualBlocks) and which blocks are coded.
struct McMacroblock_t {
    int x;
    int y;
    unsigned char* dst_y;
    unsigned char* dst_u;
    unsigned char* dst_v;
    const macroblockvec_t* vectors;
    const short* residual;
    unsigned coded;     // kResidualBlocks' bits
    bool four_vectors;  // INTER4V: one vector per luma block
};

namespace mc_macroblock {

struct LumaBlock {
    int dx;
    int dy;
    int residual_offset;
    unsigned coded_bit;
};

// Luma blocks 1 to 4 of a macroblock: where each lies in the macroblock,
// and its place in the residual.
constexpr LumaBlock Luma(int dx, int dy, const ResidualBlock_t& r) {
    return LumaBlock{dx, dy, r.offset, r.coded_bit};
}
inline constexpr LumaBlock kLumaBlocks[4] = {
    Luma(0, 0, kResidualBlocks[0]),
    Luma(8, 0, kResidualBlocks[1]),
    Luma(0, 8, kResidualBlocks[2]),
    Luma(8, 8, kResidualBlocks[3]),
};

// A vector component in half samples as a whole-sample step (rounded towards
// minus infinity) and a half-sample flag: -1 is one sample back plus half.
struct Component {
    int step;
    int half;
};

inline Component Split(int v) {
    // v less its half is even, so the division is exact and rounds nowhere.
    const int half = v & 1;
    return Component{(v - half) / 2, half};
}

// Where a block's prediction starts, and which kernel phase it needs.
struct Source {
    unsigned char* src;
    int hx;
    int hy;
};

inline Source Locate(unsigned char* ref, int x, int y, int mv_x, int mv_y, int stride) {
    Component cx = Split(mv_x);
    Component cy = Split(mv_y);
    unsigned char* src = ref + static_cast<ptrdiff_t>(y + cy.step) * stride + (x + cx.step);
    return Source{src, cx.half, cy.half};
}

// The aligned and unaligned kernels of one phase give the same samples, so
// the table has one entry per phase.
[[gnu::always_inline]] inline void Predict(const McDsp_t& dsp, const Source& s, unsigned char* dst,
                                           const short* residual, int residual_stride, int stride,
                                           bool coded) {
    if (coded)
        dsp.add[s.hy][s.hx](s.src, residual, dst, stride, residual_stride);
    else
        dsp.put[s.hy][s.hx](s.src, dst, stride);
}

// The luma blocks of a one-vector macroblock: one phase, so one 16x16
// prediction, with the residual of the coded blocks when there are any.
inline void PredictLumaOneVector(const McDsp_t& dsp, const Source& s, unsigned char* dst,
                                 const short* residual, int stride, unsigned coded) {
    if ((coded & kCodedLuma) == 0)
        dsp.put16[s.hy][s.hx](s.src, dst, stride);
    else
        dsp.add16[s.hy][s.hx](s.src, residual, dst, stride, coded & kCodedLuma);
}

// The luma blocks of a four-vector macroblock, each at its own vector.
inline void PredictLumaFourVectors(const McDsp_t& dsp, const macroblockvec_t& mv,
                                   unsigned char* ref, int x, int y, unsigned char* dst,
                                   const short* residual, int stride, unsigned coded) {
    for (int b = 0; b < 4; ++b) {
        const LumaBlock& block = kLumaBlocks[b];
        const Source s = Locate(ref, x + block.dx, y + block.dy, mv.vec[b].x, mv.vec[b].y, stride);
        Predict(dsp, s, dst + block.dy * stride + block.dx, residual + block.residual_offset,
                kLumaResidualStride, stride, (coded & block.coded_bit) != 0);
    }
}

// Both chroma blocks at one vector: in one kernel call when both or neither
// are coded, else each with its own kernel.
inline void PredictChroma(const McDsp_t& dsp, const Source& u, unsigned char* src_v,
                          unsigned char* dst_u, unsigned char* dst_v, const short* residual,
                          int stride, unsigned coded) {
    const ResidualBlock_t& ru = kResidualBlocks[kResidualU];
    const ResidualBlock_t& rv = kResidualBlocks[kResidualV];
    const unsigned chroma = coded & (ru.coded_bit | rv.coded_bit);
    if (chroma == 0) {
        dsp.chroma_put[u.hy][u.hx](u.src, src_v, dst_u, dst_v, stride);
    } else if (chroma == (ru.coded_bit | rv.coded_bit)) {
        dsp.chroma_add[u.hy][u.hx](u.src, src_v, residual + ru.offset, residual + rv.offset, dst_u,
                                   dst_v, stride);
    } else {
        Predict(dsp, u, dst_u, residual + ru.offset, ru.stride, stride, chroma == ru.coded_bit);
        Source v = u;
        v.src = src_v;
        Predict(dsp, v, dst_v, residual + rv.offset, rv.stride, stride, chroma == rv.coded_bit);
    }
}

constexpr int Sign(int v) { return v < 0 ? -1 : 1; }

constexpr int Magnitude(int v) { return v < 0 ? -v : v; }

// A luma step of m half samples is m / 4 chroma samples; quarter positions
// are rounded to the half sample.
constexpr int ChromaFromLuma(int v) {
    if (v == 0)
        return 0;
    const int m = Magnitude(v);
    const int magnitude = m % 4 == 0 ? m / 2 : (m >> 1) | 1;
    return Sign(v) * magnitude;
}

// The chroma component of every luma value from kLowest on: kEntries
// entries of Of(v), which the two lookups below take within the decoded
// range instead of computing it.
template <int kEntries, int kLowest, int (*Of)(int)>
struct ChromaTable {
    int8_t of[kEntries];

    static constexpr ChromaTable Make() {
        ChromaTable t{};
        for (int i = 0; i < kEntries; ++i)
            t.of[i] = static_cast<int8_t>(Of(i + kLowest));
        return t;
    }

    // Of(v) from the table where v is in it, computed elsewhere.
    int operator()(int v) const {
        const unsigned index = static_cast<unsigned>(v) - static_cast<unsigned>(kLowest);
        return index < kEntries ? of[index] : Of(v);
    }
};

// Every component a decoded vector can have, -32..31.
constexpr int kLumaComponents = 64;
constexpr int kLowestComponent = -32;
inline constexpr auto kChromaFromLuma =
    ChromaTable<kLumaComponents, kLowestComponent, ChromaFromLuma>::Make();

// The one-vector chroma component by table within the decoded range.
inline int OneVectorChroma(int v) { return kChromaFromLuma(v); }

// Rounding of the sixteenths of a four-vector chroma sum to half samples.
inline constexpr unsigned char kSumRounding[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};

// The sum of four luma components, in sixteenths of a chroma half sample,
// rounded to half samples.
constexpr int ChromaFromSum(int sum) {
    if (sum == 0)
        return 0;
    const int m = Magnitude(sum);
    return Sign(sum) * (kSumRounding[m & 15] + 2 * (m >> 4));
}

// Every sum of four decoded components, -128..124.
inline constexpr auto kChromaFromSum =
    ChromaTable<4 * kLumaComponents, 4 * kLowestComponent, ChromaFromSum>::Make();

// The four-vector chroma component by table within the decoded range.
inline int FourVectorChroma(int sum) { return kChromaFromSum(sum); }

}  // namespace mc_macroblock

inline int ChromaVectorFromSum(int sum) { return mc_macroblock::ChromaFromSum(sum); }

// The decoder's motion compensation of an INTER, INTER+Q or INTER4V
// macroblock, and the copy of a skipped one, with the kernels of
// `picture.dsp` (the same samples at every level). MotionCompensation and
// CopyRefMacroBlock run these with the C kernel table (McDspInitC), and
// AddIn8x8RefBlock and AddInZero8x8RefBlock that table's 8x8 kernels
// through the block prediction these use.
[[gnu::always_inline]] inline void PredictInterMacroblock(const McPicture_t& picture,
                                                          const McMacroblock_t& mb) {
    using namespace mc_macroblock;
    const McDsp_t& dsp = *picture.dsp;
    const macroblockvec_t& mv = *mb.vectors;
    unsigned char* const* reference = picture.reference;
    const int luma_stride = picture.luma_stride;
    const int chroma_stride = picture.chroma_stride;
    int cx;
    int cy;
    if (mb.four_vectors) {
        PredictLumaFourVectors(dsp, mv, reference[0], mb.x, mb.y, mb.dst_y, mb.residual,
                               luma_stride, mb.coded);
        cx = FourVectorChroma(mv.vec[0].x + mv.vec[1].x + mv.vec[2].x + mv.vec[3].x);
        cy = FourVectorChroma(mv.vec[0].y + mv.vec[1].y + mv.vec[2].y + mv.vec[3].y);
    } else {
        const int vx = mv.vec[0].x;
        const int vy = mv.vec[0].y;
        PredictLumaOneVector(dsp, Locate(reference[0], mb.x, mb.y, vx, vy, luma_stride), mb.dst_y,
                             mb.residual, luma_stride, mb.coded);
        cx = OneVectorChroma(vx);
        cy = OneVectorChroma(vy);
    }
    // Macroblock positions are never negative: halving them is a shift.
    const int chroma_x = static_cast<int>(static_cast<unsigned>(mb.x) >> 1);
    const int chroma_y = static_cast<int>(static_cast<unsigned>(mb.y) >> 1);
    const Source u = Locate(reference[1], chroma_x, chroma_y, cx, cy, chroma_stride);
    PredictChroma(dsp, u, reference[2] + (u.src - reference[1]), mb.dst_u, mb.dst_v, mb.residual,
                  chroma_stride, mb.coded);
}

[[gnu::always_inline]] inline void CopySkippedMacroblock(const McPicture_t& picture,
                                                         const McMacroblock_t& mb) {
    const McDsp_t& dsp = *picture.dsp;
    dsp.copy16(picture.reference[0] + mb.y * picture.luma_stride + mb.x, mb.dst_y,
               picture.luma_stride);
    const int chroma_offset = (mb.y / 2) * picture.chroma_stride + mb.x / 2;
    dsp.chroma_put[0][0](picture.reference[1] + chroma_offset, picture.reference[2] + chroma_offset,
                         mb.dst_u, mb.dst_v, picture.chroma_stride);
}
