// Motion vectors (differences, median prediction, four-vector macroblocks)
// and half-sample motion compensation with its 8x8 kernels.
#pragma once

#include "decoder/DecodeInstance.h"
#include "decoder/McDsp.h"
#include "decoder/McKernels.h"

void GetMotionVectors(DecodeInstance_t* decoder, int mb_index, short* mb_type,
                      macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width,
                      long first_row);

// GetMotionVectors for a caller that knows the macroblock's column
// (mb_index mod padded_width / 16), which then costs no division.
void GetMotionVectorsAt(DecodeInstance_t* decoder, int mb_index, int column, short* mb_type,
                        macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width,
                        long first_row);

void GetVectorPredictors(int mb_index, int block_number, int padded_width, long first_row,
                         short* mb_type, macroblockvec_t* mb_vectors, int* pred_x,
                         int* pred_y);

// Returns 0, or 44 (writing nothing) for a type other than 0, 1 or 2.
int MotionCompensation(int mb_index, int x, int y, short* mb_type, macroblockvec_t* mb_vectors,
                       unsigned char** reference, unsigned char* dst_y, unsigned char* dst_u,
                       unsigned char* dst_v, short* residual, int luma_stride,
                       int chroma_stride, unsigned int coded);

// MotionCompensation, CopyRefMacroBlock, AddIn8x8RefBlock and
// AddInZero8x8RefBlock run the C kernel table (McDspInitC) through the code
// the decoder runs; these run the kernels of a decoder's table (the same
// samples at every level).
int MotionCompensationWith(const McDsp_t& dsp, int mb_index, int x, int y, short* mb_type,
                           macroblockvec_t* mb_vectors, unsigned char** reference,
                           unsigned char* dst_y, unsigned char* dst_u, unsigned char* dst_v,
                           short* residual, int luma_stride, int chroma_stride, unsigned int coded);
void CopyRefMacroBlockWith(const McDsp_t& dsp, unsigned char** reference, int x, int y,
                           unsigned char* dst_y, unsigned char* dst_u, unsigned char* dst_v,
                           int luma_stride, int chroma_stride);

void AddIn8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y, unsigned char* dst,
                      short* residual, int residual_stride, int stride);
void AddInZero8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y,
                          unsigned char* dst, int stride);

void CopyRefMacroBlock(unsigned char** reference, int x, int y, unsigned char* dst_y,
                       unsigned char* dst_u, unsigned char* dst_v, int luma_stride,
                       int chroma_stride);

// Chroma vector component of a one-vector macroblock from its luma component,
// and of a four-vector macroblock from the sum of its four luma components.
int ChromaVectorFromLuma(int v);
int ChromaVectorFromSum(int sum);

extern const unsigned char uv8x8round[16];
