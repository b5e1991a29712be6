// The 8x8 motion-compensation kernels: prediction at one of the four
// half-sample phases, with or without a residual added; the 16x16
// predictions of the same phases.
//
// Border contract: the source block and the row and column after it (read by
// the interpolating kernels) lie inside the reference plane, whose 16-sample
// border is filled before prediction; no kernel checks coordinates. Rows are
// loaded and stored through memcpy, so no access depends on the alignment of
// `src` or `dst`; the aligned and unaligned variants differ only in how they
// move the samples, never in the samples.
#include "decoder/McKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "decoder/McQuarters.h"

namespace {

constexpr int kBlockSize = 8;

// Predictions of sample j of the row at `s`; the row below is s + stride.
struct PlainCopy {
    static int At(const unsigned char* s, ptrdiff_t, int j) { return s[j]; }
};
struct Horizontal {
    static int At(const unsigned char* s, ptrdiff_t, int j) { return (s[j] + s[j + 1] + 1) >> 1; }
};
struct Vertical {
    static int At(const unsigned char* s, ptrdiff_t stride, int j) {
        return (s[j] + s[j + stride] + 1) >> 1;
    }
};
struct Diagonal {
    static int At(const unsigned char* s, ptrdiff_t stride, int j) {
        const unsigned char* t = s + stride;
        return (s[j] + s[j + 1] + t[j] + t[j + 1] + 2) >> 2;
    }
};

// Saturation of prediction plus residual, a 16-bit sum, on its unsigned
// pattern (the two-lane test): with the top four bits clear (0..4095) the
// sum clips to 0..255, otherwise (every negative sum, 4096 and more) it
// gives 0.
unsigned char Saturate(uint16_t sum) {
    uint16_t clipped = std::min<uint16_t>(sum, 255);
    return static_cast<unsigned char>(sum < 4096 ? clipped : 0);
}

template <typename Prediction>
[[gnu::noinline]] void PredictBlock(const unsigned char* src, unsigned char* dst,
                                    ptrdiff_t stride) {
    for (int r = 0; r < kBlockSize; ++r) {
        unsigned char row[kBlockSize];
        for (int j = 0; j < kBlockSize; ++j)
            row[j] = static_cast<unsigned char>(Prediction::At(src, stride, j));
        std::memcpy(dst, row, sizeof row);
        src += stride;
        dst += stride;
    }
}

// A 16x16 prediction as the four 8x8 ones it is made of.
template <typename Prediction>
void PredictBlock16(const unsigned char* src, unsigned char* dst, ptrdiff_t stride) {
    for (int quarter = 0; quarter < 4; ++quarter) {
        const ptrdiff_t offset = (quarter >> 1) * kBlockSize * stride + (quarter & 1) * kBlockSize;
        PredictBlock<Prediction>(src + offset, dst + offset, stride);
    }
}

// One output row: prediction plus residual, saturated, stored as 8 bytes.
void AddResidualRow(const uint16_t prediction[kBlockSize], const short* residual,
                    unsigned char* dst) {
    unsigned char row[kBlockSize];
    for (int j = 0; j < kBlockSize; ++j)
        row[j] = Saturate(static_cast<uint16_t>(prediction[j] + residual[j]));
    std::memcpy(dst, row, sizeof row);
}

template <typename Prediction>
[[gnu::noinline]] void PredictAndAddBlock(const unsigned char* src, const short* residual,
                                          unsigned char* dst, ptrdiff_t stride,
                                          ptrdiff_t residual_stride) {
    for (int r = 0; r < kBlockSize; ++r) {
        uint16_t prediction[kBlockSize];
        for (int j = 0; j < kBlockSize; ++j)
            prediction[j] = static_cast<uint16_t>(Prediction::At(src, stride, j));
        AddResidualRow(prediction, residual, dst);
        src += stride;
        dst += stride;
        residual += residual_stride;
    }
}

// The word-aligned plain copy moves each row as two 32-bit words.
void CopyBlockByWords(const unsigned char* src, unsigned char* dst, ptrdiff_t stride) {
    for (int r = 0; r < kBlockSize; ++r) {
        uint32_t words[2];
        std::memcpy(words, src, sizeof words);
        std::memcpy(dst, words, sizeof words);
        src += stride;
        dst += stride;
    }
}

// Rows of `width` samples, as a skipped macroblock is copied.
template <int width>
void CopyRows(const unsigned char* src, unsigned char* dst, ptrdiff_t stride) {
    for (int r = 0; r < width; ++r)
        std::memcpy(dst + r * stride, src + r * stride, width);
}

// The chroma pairs: the U block, then the V block, at one phase.
template <void (*kPredict)(const unsigned char*, unsigned char*, ptrdiff_t)>
void PredictPair(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
                 ptrdiff_t stride) {
    kPredict(src_u, dst_u, stride);
    kPredict(src_v, dst_v, stride);
}

template <typename Prediction>
void PredictAndAddPair(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                       const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v,
                       ptrdiff_t stride) {
    PredictAndAddBlock<Prediction>(src_u, residual_u, dst_u, stride, kChromaResidualStride);
    PredictAndAddBlock<Prediction>(src_v, residual_v, dst_v, stride, kChromaResidualStride);
}

// The `kBorder` border samples beside a row, all `value`: stores of
// pointer-sized words, which every compiler expands in place (a call to
// memset per side and row cost more than the fill; on 32-bit targets a 64-bit
// word took a long multiply per side).
template <int kBorder>
void FillBorder(uint8_t* border, uint8_t value) {
    using Word = uintptr_t;
    static_assert(kBorder % sizeof(Word) == 0, "whole words per side");
    const Word word = value * (~Word{0} / 0xff);  // the byte in every byte of the word
    for (size_t at = 0; at < kBorder; at += sizeof word)
        std::memcpy(border + at, &word, sizeof word);
}

template <int kBorder>
void FillSides(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    for (ptrdiff_t y = 0; y < height; ++y) {
        uint8_t* row = origin + y * stride;
        FillBorder<kBorder>(row - kBorder, row[0]);
        FillBorder<kBorder>(row + width, row[width - 1]);
    }
}

}  // namespace

void McFillSides16C(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    FillSides<16>(origin, width, height, stride);
}
void McFillSides8C(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    FillSides<8>(origin, width, height, stride);
}

const int16_t kZeroChromaResidual[8 * kChromaResidualStride] = {};

void AddIn8x8PlainCopyAlignedZb(unsigned char* src, unsigned char* dst, int stride) {
    CopyBlockByWords(src, dst, stride);
}
void AddIn8x8PlainCopyUnAlignedZb(unsigned char* src, unsigned char* dst, int stride) {
    CopyBlockByWords(src, dst, stride);
}
void AddIn8x8HorizInterpolateAlignedZb(unsigned char* src, unsigned char* dst, int stride) {
    PredictBlock<Horizontal>(src, dst, stride);
}
void AddIn8x8HorizInterpolateUnalignedZb(unsigned char* src, unsigned char* dst, int stride) {
    PredictBlock<Horizontal>(src, dst, stride);
}
void AddIn8x8VertInterpolateAlignedZb(unsigned char* src, unsigned char* dst, int stride) {
    PredictBlock<Vertical>(src, dst, stride);
}
void AddIn8x8VertInterpolateUnAlignedZb(unsigned char* src, unsigned char* dst, int stride) {
    PredictBlock<Vertical>(src, dst, stride);
}
void AddIn8x8DiagonalInterpolateZb(unsigned char* src, unsigned char* dst, int stride) {
    PredictBlock<Diagonal>(src, dst, stride);
}

void AddIn8x8PlainCopyAligned(unsigned char* src, short* residual, unsigned char* dst, int stride,
                              int residual_stride) {
    PredictAndAddBlock<PlainCopy>(src, residual, dst, stride, residual_stride);
}
void AddIn8x8PlainCopyUnAligned(unsigned char* src, short* residual, unsigned char* dst, int stride,
                                int residual_stride) {
    PredictAndAddBlock<PlainCopy>(src, residual, dst, stride, residual_stride);
}
void AddIn8x8HorizInterpolate(unsigned char* src, short* residual, unsigned char* dst, int stride,
                              int residual_stride) {
    PredictAndAddBlock<Horizontal>(src, residual, dst, stride, residual_stride);
}
void AddIn8x8VertInterpolateAligned(unsigned char* src, short* residual, unsigned char* dst,
                                    int stride, int residual_stride) {
    PredictAndAddBlock<Vertical>(src, residual, dst, stride, residual_stride);
}
void AddIn8x8VertInterpolateUnaligned(unsigned char* src, short* residual, unsigned char* dst,
                                      int stride, int residual_stride) {
    PredictAndAddBlock<Vertical>(src, residual, dst, stride, residual_stride);
}
void AddIn8x8DiagonalInterpolate(unsigned char* src, short* residual, unsigned char* dst,
                                 int stride, int residual_stride) {
    PredictAndAddBlock<Diagonal>(src, residual, dst, stride, residual_stride);
}

void McDspInitC(McDsp_t* dsp) {
    dsp->put[0][0] = CopyBlockByWords;
    dsp->put[0][1] = PredictBlock<Horizontal>;
    dsp->put[1][0] = PredictBlock<Vertical>;
    dsp->put[1][1] = PredictBlock<Diagonal>;
    dsp->add[0][0] = PredictAndAddBlock<PlainCopy>;
    dsp->add[0][1] = PredictAndAddBlock<Horizontal>;
    dsp->add[1][0] = PredictAndAddBlock<Vertical>;
    dsp->add[1][1] = PredictAndAddBlock<Diagonal>;
    dsp->put16[0][0] = CopyRows<16>;
    dsp->put16[0][1] = PredictBlock16<Horizontal>;
    dsp->put16[1][0] = PredictBlock16<Vertical>;
    dsp->put16[1][1] = PredictBlock16<Diagonal>;
    dsp->add16[0][0] = AddByQuarters<CopyBlockByWords, PredictAndAddBlock<PlainCopy>>;
    dsp->add16[0][1] = AddByQuarters<PredictBlock<Horizontal>, PredictAndAddBlock<Horizontal>>;
    dsp->add16[1][0] = AddByQuarters<PredictBlock<Vertical>, PredictAndAddBlock<Vertical>>;
    dsp->add16[1][1] = AddByQuarters<PredictBlock<Diagonal>, PredictAndAddBlock<Diagonal>>;
    dsp->copy16 = CopyRows<16>;
    dsp->copy8 = CopyRows<8>;
    dsp->chroma_put[0][0] = PredictPair<CopyBlockByWords>;
    dsp->chroma_put[0][1] = PredictPair<PredictBlock<Horizontal>>;
    dsp->chroma_put[1][0] = PredictPair<PredictBlock<Vertical>>;
    dsp->chroma_put[1][1] = PredictPair<PredictBlock<Diagonal>>;
    dsp->chroma_add[0][0] = PredictAndAddPair<PlainCopy>;
    dsp->chroma_add[0][1] = PredictAndAddPair<Horizontal>;
    dsp->chroma_add[1][0] = PredictAndAddPair<Vertical>;
    dsp->chroma_add[1][1] = PredictAndAddPair<Diagonal>;
    dsp->fill_sides16 = McFillSides16C;
    dsp->fill_sides8 = McFillSides8C;
}
