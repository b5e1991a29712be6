// The entry points of motion compensation that take no decoder: they run
// the prediction of MacroblockPrediction.h with the C reference kernels.
#include "decoder/DecMotion.h"

#include <cstdint>

#include "decoder/H263Decoder.h"

namespace {

using mc_macroblock::Locate;
using mc_macroblock::Predict;

// The C reference kernels, for the entry points that take no decoder.
const McDsp_t& ReferenceKernels() {
    // Built on the first call and shared afterwards; the language runs this initialiser once even
    // when threads race to it. Only McDspInitC fills the table, so no CPU-specific kernel enters
    // these paths.
    static const McDsp_t dsp = [] {
        McDsp_t d;
        McDspInitC(&d);
        return d;
    }();
    return dsp;
}

}  // namespace

// Locate turns the block position and vector into a source in `ref`, and Predict writes the block
// to `dst` with the residual added, its rows `residual_stride` elements apart.
void AddIn8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y, unsigned char* dst,
                      short* residual, int residual_stride, int stride) {
    Predict(ReferenceKernels(), Locate(ref, x, y, mv_x, mv_y, stride), dst, residual,
            residual_stride, stride, true);
}

// Same path with the residual flag false, hence the null residual and zero stride.
void AddInZero8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y, unsigned char* dst,
                          int stride) {
    Predict(ReferenceKernels(), Locate(ref, x, y, mv_x, mv_y, stride), dst, nullptr, 0, stride,
            false);
}

int ChromaVectorFromLuma(int v) { return mc_macroblock::ChromaFromLuma(v); }

int MotionCompensation(int mb_index, int x, int y, short* mb_type, macroblockvec_t* mb_vectors,
                       unsigned char** reference, unsigned char* dst_y, unsigned char* dst_u,
                       unsigned char* dst_v, short* residual, int luma_stride, int chroma_stride,
                       unsigned int coded) {
    const int type = mb_type[mb_index];
    // A range test, so it relies on the order of the type constants. It comes before any
    // prediction, so a rejected macroblock leaves the destination planes untouched.
    if (type < kMbInter || type > kMbInter4V)
        return kDecodeBadMbType;
    const McPicture_t picture{&ReferenceKernels(), reference, luma_stride, chroma_stride};
    // Only kMbInter4V sets the last flag; any other accepted type passes it as false.
    PredictInterMacroblock(picture, {x, y, dst_y, dst_u, dst_v, &mb_vectors[mb_index], residual,
                                     coded, type == kMbInter4V});
    return 0;
}

void CopyRefMacroBlock(unsigned char** reference, int x, int y, unsigned char* dst_y,
                       unsigned char* dst_u, unsigned char* dst_v, int luma_stride,
                       int chroma_stride) {
    const McPicture_t picture{&ReferenceKernels(), reference, luma_stride, chroma_stride};
    // A skipped macroblock has neither vectors nor residual: both pointers are null and no coded
    // bit is set.
    CopySkippedMacroblock(picture, {x, y, dst_y, dst_u, dst_v, nullptr, nullptr, 0, false});
}
