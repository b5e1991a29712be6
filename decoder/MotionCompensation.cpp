// Half-sample motion compensation of inter macroblocks and the copy of
// skipped ones.
//
// No coordinate is checked: vector components lie in -32..31 (chroma
// -16..15), so a block at the picture's edge reads at most 16 samples into
// the reference's border, which is filled by edge replication before every
// inter picture.
#include "decoder/DecMotion.h"

#include <cstdint>

#include "decoder/H263Decoder.h"

namespace {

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
constexpr LumaBlock kLumaBlocks[4] = {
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

Component Split(int v) {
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

Source Locate(unsigned char* ref, int x, int y, int mv_x, int mv_y, int stride) {
    Component cx = Split(mv_x);
    Component cy = Split(mv_y);
    unsigned char* src = ref + (y + cy.step) * stride + x + cx.step;
    return Source{src, cx.half, cy.half};
}

// The aligned and unaligned kernels of one phase give the same samples, so
// the table has one entry per phase.
void Predict(const McDsp_t& dsp, const Source& s, unsigned char* dst, short* residual,
             int residual_stride, int stride, bool coded) {
    if (coded)
        dsp.add[s.hy][s.hx](s.src, residual, dst, stride, residual_stride);
    else
        dsp.put[s.hy][s.hx](s.src, dst, stride);
}

// The luma blocks of a one-vector macroblock: one phase, so one pair of
// kernels, and sources offset from the first block's as the blocks are.
// Without luma residual the four are one 16x16 prediction.
void PredictLumaOneVector(const McDsp_t& dsp, const Source& s, unsigned char* dst, short* residual,
                          int stride, unsigned coded) {
    if ((coded & kCodedLuma) == 0) {
        dsp.put16[s.hy][s.hx](s.src, dst, stride);
        return;
    }
    const McPutFn put = dsp.put[s.hy][s.hx];
    const McAddFn add = dsp.add[s.hy][s.hx];
    // Spelt out per block, so that each block's offsets are constants.
    const auto predict = [&](const LumaBlock& block) {
        const int offset = block.dy * stride + block.dx;
        if (coded & block.coded_bit)
            add(s.src + offset, residual + block.residual_offset, dst + offset, stride,
                kLumaResidualStride);
        else
            put(s.src + offset, dst + offset, stride);
    };
    predict(kLumaBlocks[0]);
    predict(kLumaBlocks[1]);
    predict(kLumaBlocks[2]);
    predict(kLumaBlocks[3]);
}

// The luma blocks of a four-vector macroblock, each at its own vector.
void PredictLumaFourVectors(const McDsp_t& dsp, const macroblockvec_t& mv, unsigned char* ref,
                            int x, int y, unsigned char* dst, short* residual, int stride,
                            unsigned coded) {
    for (int b = 0; b < 4; ++b) {
        const LumaBlock& block = kLumaBlocks[b];
        const Source s =
            Locate(ref, x + block.dx, y + block.dy, mv.vec[b].x, mv.vec[b].y, stride);
        Predict(dsp, s, dst + block.dy * stride + block.dx, residual + block.residual_offset,
                kLumaResidualStride, stride, (coded & block.coded_bit) != 0);
    }
}

// The C reference kernels, for the entry points that take no decoder.
const McDsp_t& ReferenceKernels() {
    static const McDsp_t dsp = [] {
        McDsp_t d;
        McDspInitC(&d);
        return d;
    }();
    return dsp;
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

// ChromaFromLuma of every component a decoded vector can have, -32..31.
constexpr int kLumaComponents = 64;
constexpr int kLowestComponent = -32;
struct ChromaTable {
    int8_t of[kLumaComponents];
};

constexpr ChromaTable MakeChromaTable() {
    ChromaTable t{};
    for (int i = 0; i < kLumaComponents; ++i)
        t.of[i] = static_cast<int8_t>(ChromaFromLuma(i + kLowestComponent));
    return t;
}

constexpr ChromaTable kChromaFromLuma = MakeChromaTable();

// The one-vector chroma component by table within the decoded range.
int OneVectorChroma(int v) {
    const unsigned index = static_cast<unsigned>(v) - static_cast<unsigned>(kLowestComponent);
    return index < kLumaComponents ? kChromaFromLuma.of[index] : ChromaFromLuma(v);
}

}  // namespace

// Rounding of the sixteenths of a four-vector chroma sum to half samples.
const unsigned char uv8x8round[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};

void AddIn8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y, unsigned char* dst,
                      short* residual, int residual_stride, int stride) {
    Predict(ReferenceKernels(), Locate(ref, x, y, mv_x, mv_y, stride), dst, residual,
            residual_stride, stride, true);
}

void AddInZero8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y,
                          unsigned char* dst, int stride) {
    Predict(ReferenceKernels(), Locate(ref, x, y, mv_x, mv_y, stride), dst, nullptr, 0, stride,
            false);
}

int ChromaVectorFromLuma(int v) { return ChromaFromLuma(v); }

// The sum of four luma components, in sixteenths of a chroma half sample,
// rounded to half samples.
int ChromaVectorFromSum(int sum) {
    if (sum == 0)
        return 0;
    int m = Magnitude(sum);
    int magnitude = uv8x8round[m & 15] + 2 * (m >> 4);
    return Sign(sum) * magnitude;
}

int MotionCompensation(int mb_index, int x, int y, short* mb_type, macroblockvec_t* mb_vectors,
                       unsigned char** reference, unsigned char* dst_y, unsigned char* dst_u,
                       unsigned char* dst_v, short* residual, int luma_stride,
                       int chroma_stride, unsigned int coded) {
    return MotionCompensationWith(ReferenceKernels(), mb_index, x, y, mb_type, mb_vectors,
                                  reference, dst_y, dst_u, dst_v, residual, luma_stride,
                                  chroma_stride, coded);
}

int MotionCompensationWith(const McDsp_t& dsp, int mb_index, int x, int y, short* mb_type,
                           macroblockvec_t* mb_vectors, unsigned char** reference,
                           unsigned char* dst_y, unsigned char* dst_u, unsigned char* dst_v,
                           short* residual, int luma_stride, int chroma_stride,
                           unsigned int coded) {
    int type = mb_type[mb_index];
    if (type < kMbInter || type > kMbInter4V)
        return kDecodeBadMbType;
    const macroblockvec_t& mv = mb_vectors[mb_index];
    bool four_vectors = type == kMbInter4V;

    if (four_vectors)
        PredictLumaFourVectors(dsp, mv, reference[0], x, y, dst_y, residual, luma_stride, coded);
    else
        PredictLumaOneVector(dsp, Locate(reference[0], x, y, mv.vec[0].x, mv.vec[0].y, luma_stride),
                             dst_y, residual, luma_stride, coded);

    int cx = OneVectorChroma(mv.vec[0].x);
    int cy = OneVectorChroma(mv.vec[0].y);
    if (four_vectors) {
        cx = ChromaVectorFromSum(mv.vec[0].x + mv.vec[1].x + mv.vec[2].x + mv.vec[3].x);
        cy = ChromaVectorFromSum(mv.vec[0].y + mv.vec[1].y + mv.vec[2].y + mv.vec[3].y);
    }
    const Source u = Locate(reference[1], x / 2, y / 2, cx, cy, chroma_stride);
    Source v = u;
    v.src = reference[2] + (u.src - reference[1]);
    const ResidualBlock_t& ru = kResidualBlocks[kResidualU];
    const ResidualBlock_t& rv = kResidualBlocks[kResidualV];
    Predict(dsp, u, dst_u, residual + ru.offset, ru.stride, chroma_stride,
            (coded & ru.coded_bit) != 0);
    Predict(dsp, v, dst_v, residual + rv.offset, rv.stride, chroma_stride,
            (coded & rv.coded_bit) != 0);
    return 0;
}

void CopyRefMacroBlock(unsigned char** reference, int x, int y, unsigned char* dst_y,
                       unsigned char* dst_u, unsigned char* dst_v, int luma_stride,
                       int chroma_stride) {
    CopyRefMacroBlockWith(ReferenceKernels(), reference, x, y, dst_y, dst_u, dst_v, luma_stride,
                          chroma_stride);
}

void CopyRefMacroBlockWith(const McDsp_t& dsp, unsigned char** reference, int x, int y,
                           unsigned char* dst_y, unsigned char* dst_u, unsigned char* dst_v,
                           int luma_stride, int chroma_stride) {
    dsp.copy16(reference[0] + y * luma_stride + x, dst_y, luma_stride);
    int chroma_offset = (y / 2) * chroma_stride + x / 2;
    dsp.copy8(reference[1] + chroma_offset, dst_u, chroma_stride);
    dsp.copy8(reference[2] + chroma_offset, dst_v, chroma_stride);
}
