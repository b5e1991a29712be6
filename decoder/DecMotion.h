// Motion vectors (differences, median prediction, four-vector macroblocks)
// and half-sample motion compensation with its 8x8 kernels.
#pragma once

#include "decoder/DecodeInstance.h"
#include "decoder/MacroblockPrediction.h"
#include "decoder/McDsp.h"
#include "decoder/McKernels.h"

void GetMotionVectors(DecodeInstance_t* decoder, int mb_index, short* mb_type,
                      macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width, long first_row);

// The decoder's reading of one inter macroblock's vector data: as
// GetMotionVectors into `record`, with the candidates of its neighbours
// taken from `candidates`, the candidate row (mv_candidates) at the
// macroblock's column: entry 0 the left neighbour's, 1 the one above, 2 the
// one above right. Entry 1 then becomes the macroblock's own.
void ReadMacroblockVectors(const void* mvd_tree, fifo_t* fifo, bool four_vectors, bool first_row,
                           macroblockvec_t* record, VectorCandidates_t* candidates);

void GetVectorPredictors(int mb_index, int block_number, int padded_width, long first_row,
                         short* mb_type, macroblockvec_t* mb_vectors, int* pred_x, int* pred_y);

// Returns 0, or 44 (writing nothing) for a type other than 0, 1 or 2.
int MotionCompensation(int mb_index, int x, int y, short* mb_type, macroblockvec_t* mb_vectors,
                       unsigned char** reference, unsigned char* dst_y, unsigned char* dst_u,
                       unsigned char* dst_v, short* residual, int luma_stride, int chroma_stride,
                       unsigned int coded);

void AddIn8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y, unsigned char* dst,
                      short* residual, int residual_stride, int stride);
void AddInZero8x8RefBlock(unsigned char* ref, int x, int y, int mv_x, int mv_y, unsigned char* dst,
                          int stride);

void CopyRefMacroBlock(unsigned char** reference, int x, int y, unsigned char* dst_y,
                       unsigned char* dst_u, unsigned char* dst_v, int luma_stride,
                       int chroma_stride);

// Chroma vector component of a one-vector macroblock from its luma component
// (ChromaVectorFromSum, of a four-vector one from the sum of its four luma
// components, is in MacroblockPrediction.h).
int ChromaVectorFromLuma(int v);
