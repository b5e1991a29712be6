// The decoder core's interface: open a decoder for one picture size, decode
// frames into its two bordered picture buffers, read a frame's attributes.
// Callers outside the core hold the decoder as an opaque handle.
#pragma once

#include "framework/IAllocator.h"

// Results of frame decoding and header parsing.
enum : int {
    kDecodeOk = 0,
    kDecodeOutOfData = 4,
    kDecodeInvalid = 12,     // start code, version, size code or a VLC
    kDecodeSizeChange = 30,  // the header's size differs from the decoder's
    kDecodeBadMbType = 44,
};

// 0 with the handle in *out, or 1 (allocation failed, or a size above the
// decoder's limit) leaving *out unchanged and nothing allocated.
int H263DecompressOpen(void** out, int width, int height, IAllocator* allocator);
void H263DecompressClose(void* decoder);

// Decodes one whole frame. On success returns 0 and stores a pointer to the
// decoded picture's three plane origins (Y, U, V) and both strides; on failure
// returns a nonzero code and stores nothing. The planes are the decoder's own
// picture buffers, for reading: later pictures rely on what it wrote there
// (skipped macroblocks are not copied where both buffers agree).
int H263DecompressFrame(void* decoder, unsigned char* data, int len,
                        unsigned char*** planes_out, int* luma_stride_out,
                        int* chroma_stride_out);

// Parses only the picture header; stores type, width and height through the
// non-null pointers. 0, or 12 for a frame without a valid start or with the
// reserved size code. A truncated header leaves error 4 pending in the
// decoder's reader for its next frame decode.
int GetFrameAttributes(void* decoder, unsigned char* data, unsigned len, unsigned* type,
                       unsigned* width, unsigned* height);
// The same parse with a reader of its own on the stack, for a caller that has
// no decoder yet: whatever the header leaves in the reader goes with it.
int ReadFrameAttributes(unsigned char* data, unsigned len, unsigned* type, unsigned* width,
                        unsigned* height);

// After a failed decode: the first macroblock of that frame that was not
// read from intact bits (see DecodeInstance_t.damaged_mb), or -1 when the
// frame failed before its macroblocks, decoded, or was concealed.
int H263DamagedMacroblock(void* decoder);
// Picture type (0 intra to 3 empty) of the picture H263DecompressFrame or
// H263ConcealFrame handed out last; -1 before the first.
int H263ShownPictureType(void* decoder);

// Conceals the frame of the last failed decode, when it failed after its
// picture header: the macroblocks before H263DamagedMacroblock stay, the
// rest are copied from the reference picture, and the result is handed out
// as a decoded picture (outputs and reference switch as on success). 0, or 1
// when there is nothing to conceal. Decoding never calls it.
int H263ConcealFrame(void* decoder, unsigned char*** planes_out, int* luma_stride_out,
                     int* chroma_stride_out);

// Replicates the edge samples of a plane into its border: kPlaneBorder
// samples on every side, or with FillPlaneBorder `border` of them, which is
// kPlaneBorder or kChromaReach (the samples beyond, if any, keep what they
// held).
void FillPlaneBoundaries(unsigned char* origin, int width, int height, int stride);
void FillPlaneBorder(unsigned char* origin, int width, int height, int stride, int border);
// As FillPlaneBorder, with the side fills of `dsp` (the same samples at
// every level).
struct McDsp_t;
void FillReferencePlane(const McDsp_t& dsp, unsigned char* origin, int width, int height,
                        int stride, int border);

int SetDeblockingMethod(void* decoder, int method);
int GetDeblockingMethod(void* decoder, int* method);
