// Opening and closing a decoder, the edge replication of its planes and the
// stored deblocking setting.
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/DecompressBlock.h"
#include "decoder/H263Decoder.h"
#include "decoder/Huffman.h"
#include "decoder/McKernels.h"
#include "framework/CpuFeatures.h"
#include "framework/TaggedBlock.h"

namespace {

constexpr int kPlaneAlignment = 32;
// Samples of a fresh picture buffer: mid grey, so that a stream that starts
// with a predicted picture decodes the same way everywhere.
constexpr unsigned char kInitialSample = 128;

DecodeInstance_t* AsDecoder(void* decoder) { return static_cast<DecodeInstance_t*>(decoder); }

// Byte sizes of everything the open allocates for one picture size, computed
// wide so that an unrepresentable size is seen instead of wrapping.
struct BufferSizes {
    uint64_t luma;
    uint64_t chroma;
    uint64_t mb_type;  // the types and after them mb_same
    uint64_t mb_quant;
    uint64_t mb_vectors;  // the records and after them the candidate row
    uint64_t residual;    // the residual and the coefficient block after it
};

BufferSizes SizesFor(int padded_width, int padded_height) {
    const uint64_t pw = static_cast<uint64_t>(padded_width);
    const uint64_t ph = static_cast<uint64_t>(padded_height);
    const uint64_t mbs = (pw / 16) * (ph / 16);
    BufferSizes s;
    s.luma = (pw + 2 * kPlaneBorder) * (ph + 2 * kPlaneBorder);
    s.chroma = (pw / 2 + 2 * kPlaneBorder) * (ph / 2 + 2 * kPlaneBorder);
    s.mb_type = mbs * (sizeof(int16_t) + 1);
    s.mb_quant = mbs * sizeof(int32_t);
    s.mb_vectors = mbs * sizeof(macroblockvec_t) + (pw / 16 + 2) * sizeof(VectorCandidates_t);
    s.residual = kResidualEntries * sizeof(int16_t) + kCoefficientEntries * sizeof(int32_t);
    return s;
}

// Every size, plus the overhead of an aligned plane block and its allocator
// header, must fit the allocator's size type. The luma plane is the largest
// buffer.
bool Representable(const BufferSizes& s) {
    const uint64_t limit = std::numeric_limits<unsigned>::max();
    const uint64_t overhead = uint64_t{QVAllocPtrRequest(0)} + kPlaneAlignment + kAllocHeaderSize;
    return s.luma <= limit - overhead && s.mb_vectors <= limit - overhead;
}

bool SizeAccepted(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxPictureDimension || height > kMaxPictureDimension)
        return false;
    return Representable(SizesFor((width + 15) & ~15, (height + 15) & ~15));
}

// The five trees in the order the open builds and the close frees them.
void** TreeSlot(CQuorvaneSupport* support, int i) {
    void** slots[] = {&support->mcbpc_intra_table, &support->mcbpc_inter_table,
                      &support->cbpy_table, &support->mvd_table, &support->tcoef_table};
    return slots[i];
}
const short* const kTreeLists[] = {mcbpc_intra, mcbpc_inter, cbpy_vlc, mvd_vlc, runlen_vlc};
constexpr int kTreeCount = 5;

void FreeTrees(DecodeInstance_t* d) {
    for (int i = 0; i < kTreeCount; ++i) {
        void** slot = TreeSlot(d->support, i);
        FreeHuffDecodeTable(d, *slot);
        *slot = nullptr;
    }
}

bool BuildTrees(DecodeInstance_t* d) {
    for (int i = 0; i < kTreeCount; ++i) {
        if (BuildHuffDecodeTable(d, kTreeLists[i], TreeSlot(d->support, i)) != 0) {
            FreeTrees(d);
            return false;
        }
    }
    return true;
}

// A plane of `bytes` samples, all grey, borders included. Returns its origin.
unsigned char* NewPlane(CQuorvaneSupport* support, uint64_t bytes, int origin_offset) {
    auto* start = static_cast<unsigned char*>(
        support->QVAllocPtrAligned(static_cast<unsigned>(bytes), kPlaneAlignment));
    if (start == nullptr)
        return nullptr;
    std::memset(start, kInitialSample, static_cast<size_t>(bytes));
    return start + origin_offset;
}

bool AllocateBuffers(DecodeInstance_t* d) {
    CQuorvaneSupport* support = d->support;
    const BufferSizes s = SizesFor(d->padded_width, d->padded_height);
    const int luma_offset = LumaOriginOffset(d->padded_width);
    const int chroma_offset = ChromaOriginOffset(d->padded_width);
    for (auto& buffer : d->planes) {
        buffer[0] = NewPlane(support, s.luma, luma_offset);
        if (buffer[0] == nullptr)
            return false;
        for (int c = 1; c < 3; ++c) {
            buffer[c] = NewPlane(support, s.chroma, chroma_offset);
            if (buffer[c] == nullptr)
                return false;
        }
    }
    // The side arrays start out zero as well: an inter picture reads the
    // types and vectors of neighbours, never of macroblocks it has not
    // written, but a defined start costs nothing.
    d->mb_type = static_cast<int16_t*>(support->QVAllocPtrSet(static_cast<unsigned>(s.mb_type), 0));
    if (d->mb_type == nullptr)
        return false;
    d->mb_same = static_cast<unsigned char*>(static_cast<void*>(d->mb_type + d->mb_count));
    d->mb_quant =
        static_cast<int32_t*>(support->QVAllocPtrSet(static_cast<unsigned>(s.mb_quant), 0));
    if (d->mb_quant == nullptr)
        return false;
    d->mb_vectors = static_cast<macroblockvec_t*>(
        support->QVAllocPtrSet(static_cast<unsigned>(s.mb_vectors), 0));
    if (d->mb_vectors == nullptr)
        return false;
    d->mv_candidates =
        static_cast<VectorCandidates_t*>(static_cast<void*>(d->mb_vectors + d->mb_count));
    d->luma_stride = d->padded_width + 2 * kPlaneBorder;
    d->chroma_stride = d->padded_width / 2 + 2 * kPlaneBorder;
    // One zeroed block for the residual and, 768 bytes in (a multiple of
    // 32), the coefficient block.
    void* work = support->QVAllocPtrSet(static_cast<unsigned>(s.residual), 0);
    if (work == nullptr)
        return false;
    d->residual = static_cast<int16_t*>(work);
    d->coefficients = static_cast<int32_t*>(static_cast<void*>(d->residual + kResidualEntries));
    return true;
}

void SetGeometry(DecodeInstance_t* d, int width, int height) {
    d->padded_width = (width + 15) & ~15;
    d->padded_height = (height + 15) & ~15;
    d->mb_count = (d->padded_width / 16) * (d->padded_height / 16);
    d->frame_count = 0;
    d->cur_buffer = 0;
    d->damaged_mb = -1;
    d->damaged_type = 0;
    d->shown_type = -1;
    d->width = width;
    d->height = height;
    for (auto& buffer : d->planes)
        for (auto& plane : buffer)
            plane = nullptr;
}

}  // namespace

int H263DecompressOpen(void** out, int width, int height, IAllocator* allocator) {
    // A header can announce up to 65535 x 65535; refusing oversized pictures
    // here keeps every buffer size and offset within 32-bit arithmetic.
    if (!SizeAccepted(width, height))
        return 1;
    auto* d =
        static_cast<DecodeInstance_t*>(IAllocator_Malloc(allocator, sizeof(DecodeInstance_t)));
    if (d == nullptr)
        return 1;
    std::memset(d, 0, sizeof *d);
    void* support = IAllocator_Malloc(allocator, sizeof(CQuorvaneSupport));
    if (support == nullptr) {
        IAllocator_Free(d);
        return 1;
    }
    d->support = new (support) CQuorvaneSupport(allocator);
    if (d->support->use_count == 0 && !BuildTrees(d)) {
        H263DecompressClose(d);
        return 1;
    }
    ++d->support->use_count;
    BuildShortEvents(d);
    OpenFifo(allocator, &d->fifo);
    if (d->fifo == nullptr) {
        H263DecompressClose(d);
        return 1;
    }
    SetGeometry(d, width, height);
    const unsigned cpu = GetCpuFeatures();
    McDspInit(&d->mc, cpu);
    IdctDspInit(&d->idct, cpu);
    if (!AllocateBuffers(d)) {
        H263DecompressClose(d);
        return 1;
    }
    *out = d;
    return 0;
}

void H263DecompressClose(void* decoder) {
    DecodeInstance_t* d = AsDecoder(decoder);
    if (d == nullptr)
        return;
    CQuorvaneSupport* support = d->support;
    if (support != nullptr && support->use_count > 0 && --support->use_count == 0)
        FreeTrees(d);
    CloseFifo(d->fifo);
    if (support != nullptr) {
        const int offsets[3] = {LumaOriginOffset(d->padded_width),
                                ChromaOriginOffset(d->padded_width),
                                ChromaOriginOffset(d->padded_width)};
        for (auto& buffer : d->planes)
            for (int c = 0; c < 3; ++c)
                if (buffer[c] != nullptr)
                    support->QVFreePtrAligned(buffer[c] - offsets[c]);
        support->QVFreePtr(d->mb_type);
        support->QVFreePtr(d->mb_quant);
        support->QVFreePtr(d->mb_vectors);
        support->QVFreePtr(d->residual);
        support->~CQuorvaneSupport();
    }
    IAllocator_Free(support);
    IAllocator_Free(d);
}

namespace {

// The rows above and below a plane whose sides are filled: copies of its
// first and last rows with their sides.
void FillTopAndBottom(unsigned char* origin, int width, int height, int stride, int border) {
    const size_t wide = static_cast<size_t>(width) + 2 * static_cast<size_t>(border);
    const unsigned char* top = origin - border;
    const unsigned char* bottom = origin + (height - 1) * stride - border;
    for (int b = 1; b <= border; ++b) {
        std::memcpy(origin - b * stride - border, top, wide);
        std::memcpy(origin + (height - 1 + b) * stride - border, bottom, wide);
    }
}

// The border of a plane, `border` (kPlaneBorder or kChromaReach) samples
// wide, its sides filled by `sides16` or `sides8`.
void FillBorderWith(McFillSidesFn sides16, McFillSidesFn sides8, unsigned char* origin, int width,
                    int height, int stride, int border) {
    if (width <= 0 || height <= 0)
        return;
    const bool chroma = border == kChromaReach;
    (chroma ? sides8 : sides16)(origin, width, height, stride);
    FillTopAndBottom(origin, width, height, stride, chroma ? kChromaReach : kPlaneBorder);
}

}  // namespace

void FillReferencePlane(const McDsp_t& dsp, unsigned char* origin, int width, int height,
                        int stride, int border) {
    FillBorderWith(dsp.fill_sides16, dsp.fill_sides8, origin, width, height, stride, border);
}

void FillPlaneBorder(unsigned char* origin, int width, int height, int stride, int border) {
    FillBorderWith(McFillSides16C, McFillSides8C, origin, width, height, stride, border);
}

void FillPlaneBoundaries(unsigned char* origin, int width, int height, int stride) {
    FillPlaneBorder(origin, width, height, stride, kPlaneBorder);
}

int SetDeblockingMethod(void* decoder, int method) {
    AsDecoder(decoder)->deblocking_method = method;
    return 0;
}

int GetDeblockingMethod(void* decoder, int* method) {
    *method = AsDecoder(decoder)->deblocking_method;
    return 0;
}
