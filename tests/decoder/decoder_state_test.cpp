// Opening and closing a decoder: geometry, the state of a fresh decoder,
// refused sizes, every single allocation failure; edge replication; the
// stored deblocking setting.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "tests/support/CountingAllocator.h"

namespace {

DecodeInstance_t* Open(CountingAllocator& alloc, int width, int height) {
    void* handle = nullptr;
    if (H263DecompressOpen(&handle, width, height, alloc.get()) != 0)
        return nullptr;
    return static_cast<DecodeInstance_t*>(handle);
}

// Allocations of one open: record, support object, the five trees (one block
// each), reader, six planes, mb_type, mb_quant, mb_vectors, residual.
constexpr unsigned long kOpenAllocations = 1 + 1 + 5 + 1 + 6 + 4;

TEST(DecoderStateTest, Geometry) {
    struct Case {
        int width, height;
        int padded_width, padded_height, mb_count, luma_stride, chroma_stride;
        int luma_offset, chroma_offset;
    };
    const Case cases[] = {
        {176, 144, 176, 144, 99, 208, 120, 3344, 1936},
        {100, 50, 112, 64, 28, 144, 88, 2320, 1424},
        {352, 288, 352, 288, 396, 384, 208, 6160, 3344},
        {0, 0, 0, 0, 0, 32, 32, 528, 528},
        {4096, 16, 4096, 16, 256, 4128, 2080, 66064, 33296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CountingAllocator alloc;
        DecodeInstance_t* d = Open(alloc, c.width, c.height);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->width, c.width);
        EXPECT_EQ(d->height, c.height);
        EXPECT_EQ(d->padded_width, c.padded_width);
        EXPECT_EQ(d->padded_height, c.padded_height);
        EXPECT_EQ(d->mb_count, c.mb_count);
        EXPECT_EQ(d->luma_stride, c.luma_stride);
        EXPECT_EQ(d->chroma_stride, c.chroma_stride);
        EXPECT_EQ(LumaOriginOffset(d->padded_width), c.luma_offset);
        EXPECT_EQ(ChromaOriginOffset(d->padded_width), c.chroma_offset);
        EXPECT_EQ(d->frame_count, 0);
        EXPECT_EQ(d->cur_buffer, 0);
        EXPECT_EQ(d->deblocking_method, 0);
        EXPECT_EQ(d->support->use_count, 1);
        EXPECT_EQ(alloc.requests(), kOpenAllocations);
        for (auto& buffer : d->planes)
            for (int p = 0; p < 3; ++p) {
                const int offset = p == 0 ? c.luma_offset : c.chroma_offset;
                // Allocation start on 32 bytes, origin on 16.
                EXPECT_EQ((reinterpret_cast<uintptr_t>(buffer[p]) - offset) % 32, 0u);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer[p]) % 16, 0u);
            }
        H263DecompressClose(d);
        EXPECT_EQ(alloc.live_blocks(), 0u);
        EXPECT_EQ(alloc.bad_deletes(), 0u);
    }
}

// A fresh decoder is grey everywhere, borders included, with its side arrays,
// residual and coefficient block zero, the last on a 32-byte boundary.
TEST(DecoderStateTest, FreshBuffers) {
    CountingAllocator alloc;
    DecodeInstance_t* d = Open(alloc, 100, 50);
    ASSERT_NE(d, nullptr);
    const size_t luma_bytes = static_cast<size_t>(d->luma_stride) * (d->padded_height + 32);
    const size_t chroma_bytes =
        static_cast<size_t>(d->chroma_stride) * (d->padded_height / 2 + 32);
    for (auto& buffer : d->planes)
        for (int p = 0; p < 3; ++p) {
            const unsigned char* start =
                buffer[p] - (p == 0 ? LumaOriginOffset(d->padded_width)
                                    : ChromaOriginOffset(d->padded_width));
            const size_t bytes = p == 0 ? luma_bytes : chroma_bytes;
            size_t grey = 0;
            for (size_t i = 0; i < bytes; ++i)
                grey += start[i] == 128;
            EXPECT_EQ(grey, bytes) << p;
        }
    for (int i = 0; i < kResidualEntries; ++i)
        ASSERT_EQ(d->residual[i], 0) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d->coefficients) % 32, 0u);
    for (int i = 0; i < kCoefficientEntries; ++i)
        ASSERT_EQ(d->coefficients[i], 0) << i;
    for (int i = 0; i < d->mb_count; ++i) {
        EXPECT_EQ(d->mb_quant[i], 0);
        EXPECT_EQ(d->mb_type[i], 0);
        for (auto& v : d->mb_vectors[i].vec) {
            EXPECT_EQ(v.x, 0);
            EXPECT_EQ(v.y, 0);
        }
    }
    // The candidate row, right after the records.
    EXPECT_EQ(static_cast<void*>(d->mv_candidates),
              static_cast<void*>(d->mb_vectors + d->mb_count));
    for (int c = 0; c < d->padded_width / 16 + 2; ++c)
        for (auto& v : d->mv_candidates[c].vec) {
            EXPECT_EQ(v.x, 0);
            EXPECT_EQ(v.y, 0);
        }
    H263DecompressClose(d);
}

// Sizes the open refuses before allocating anything.
TEST(DecoderStateTest, RefusedSizes) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {
        {4097, 16}, {16, 4097}, {-1, 16}, {16, -1}, {65535, 65535},
        {INT_MAX, 1}, {1, INT_MAX}, {INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        CountingAllocator alloc;
        void* handle = &alloc;
        EXPECT_EQ(H263DecompressOpen(&handle, c.width, c.height, alloc.get()), 1)
            << c.width << "x" << c.height;
        EXPECT_EQ(handle, static_cast<void*>(&alloc));
        EXPECT_EQ(alloc.requests(), 0u);
    }
}

TEST(DecoderStateTest, LargestSizeOpens) {
    CountingAllocator alloc;
    DecodeInstance_t* d = Open(alloc, 16, 4096);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mb_count, 256);
    H263DecompressClose(d);
    EXPECT_EQ(alloc.live_blocks(), 0u);
}

// Every single allocation of the open fails in turn: the open returns 1,
// leaves the handle alone and nothing allocated, and never releases a block
// it did not get.
TEST(DecoderStateTest, EveryAllocationFailure) {
    CountingAllocator alloc;
    unsigned long k = 1;
    for (;; ++k) {
        alloc.FailAt(k);
        void* handle = &alloc;
        const int result = H263DecompressOpen(&handle, 176, 144, alloc.get());
        if (result == 0) {
            H263DecompressClose(handle);
            break;
        }
        EXPECT_EQ(result, 1) << k;
        EXPECT_EQ(handle, static_cast<void*>(&alloc)) << k;
        EXPECT_EQ(alloc.live_blocks(), 0u) << k;
        ASSERT_LE(k, kOpenAllocations) << "the open never succeeds";
    }
    EXPECT_EQ(k, kOpenAllocations + 1);
    EXPECT_EQ(alloc.live_blocks(), 0u);
    EXPECT_EQ(alloc.bad_deletes(), 0u);
}

// On the 32-bit target the planes of 176 x 144 (36608 and 12480 bytes) cost
// exactly these requests: 32 bytes of alignment, 36 to 39 bytes of aligned
// block and a 4-byte header.
TEST(DecoderStateTest, PlaneRequestsOn32Bit) {
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "figures of the 32-bit target";
    CountingAllocator alloc;
    DecodeInstance_t* d = Open(alloc, 176, 144);
    ASSERT_NE(d, nullptr);
    const std::vector<unsigned long>& sizes = alloc.sizes();
    ASSERT_EQ(sizes.size(), kOpenAllocations);
    const size_t first_plane = kOpenAllocations - 10;
    const unsigned long expected[6] = {36680, 12552, 12552, 36680, 12552, 12552};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(sizes[first_plane + i], expected[i]) << i;
    // The mcbpc_intra tree: two tables of 256 four-byte entries.
    EXPECT_EQ(sizes[2], ((2u * 1024 + 39) & ~3u) + 4);
    // mb_type (99 int16) with mb_same (99 bytes) after it, mb_quant,
    // mb_vectors with the candidate row (11 + 2 entries of 6 bytes) after it,
    // residual (384 int16) with the coefficient block (64 int32) after it.
    EXPECT_EQ(sizes[first_plane + 6], ((99u * 3 + 39) & ~3u) + 4);
    EXPECT_EQ(sizes[first_plane + 7], ((99u * 4 + 39) & ~3u) + 4);
    EXPECT_EQ(sizes[first_plane + 8], ((99u * 32 + 13u * 6 + 39) & ~3u) + 4);
    EXPECT_EQ(sizes[first_plane + 9], ((768u + 256u + 39) & ~3u) + 4);
    H263DecompressClose(d);
}

TEST(DecoderStateTest, CloseOfNullIsHarmless) { H263DecompressClose(nullptr); }

// A plane in an exact-size heap block with a margin of `guard` samples
// around the border, which edge replication must not touch.
struct TestPlane {
    TestPlane(int w, int h, int guard)
        : width(w), height(h), stride(w + 2 * kPlaneBorder + 2 * guard),
          samples(static_cast<size_t>(stride) * (h + 2 * kPlaneBorder + 2 * guard), 7),
          origin(samples.data() + (kPlaneBorder + guard) * stride + kPlaneBorder + guard) {}
    unsigned char& at(int x, int y) { return origin[y * stride + x]; }
    int width, height, stride;
    std::vector<unsigned char> samples;
    unsigned char* origin;
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Every border width the decoder fills: the samples beyond it (the rest of
// a full border, then the guard) keep what they held.
TEST(FillPlaneBoundariesTest, BordersReplicateTheNearestEdgeSample) {
    struct Case {
        int width, height, border;
    };
    const Case cases[] = {{16, 16, kPlaneBorder}, {8, 8, kPlaneBorder},  {1, 1, kPlaneBorder},
                          {24, 4, kPlaneBorder},  {3, 40, kPlaneBorder}, {16, 16, kChromaReach},
                          {8, 8, kChromaReach},   {1, 1, kChromaReach},  {3, 40, kChromaReach}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " border " << c.border);
        const int guard = 4;
        TestPlane p(c.width, c.height, guard);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                p.at(x, y) = static_cast<unsigned char>(x + 16 * y + 1);
        if (c.border == kPlaneBorder)
            FillPlaneBoundaries(p.origin, c.width, c.height, p.stride);
        else
            FillPlaneBorder(p.origin, c.width, c.height, p.stride, c.border);
        const int b = c.border;
        const int outer = kPlaneBorder + guard;
        for (int y = -outer; y < c.height + outer; ++y)
            for (int x = -outer; x < c.width + outer; ++x) {
                const bool in_border =
                    x >= -b && x < c.width + b && y >= -b && y < c.height + b;
                const int expected =
                    in_border ? p.at(Clamp(x, 0, c.width - 1), Clamp(y, 0, c.height - 1)) : 7;
                ASSERT_EQ(p.at(x, y), expected) << x << "," << y;
            }
    }
}

TEST(FillPlaneBoundariesTest, NamedCorners) {
    TestPlane p(16, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p.at(x, y) = static_cast<unsigned char>(x + 16 * y);
    FillPlaneBoundaries(p.origin, 16, 16, p.stride);
    EXPECT_EQ(p.at(-16, -16), p.at(0, 0));
    EXPECT_EQ(p.at(16 + 15, -1), p.at(15, 0));
    EXPECT_EQ(p.at(5, 16 + 15), p.at(5, 15));
}

// On a decoder's own planes the replication stays inside each allocation.
TEST(FillPlaneBoundariesTest, DecoderPlanes) {
    CountingAllocator alloc;
    DecodeInstance_t* d = Open(alloc, 100, 50);
    ASSERT_NE(d, nullptr);
    unsigned char** planes = d->planes[1];
    planes[0][0] = 9;
    planes[0][d->padded_width - 1 + (d->padded_height - 1) * d->luma_stride] = 11;
    planes[2][0] = 13;
    FillPlaneBoundaries(planes[0], d->padded_width, d->padded_height, d->luma_stride);
    FillPlaneBoundaries(planes[1], d->padded_width / 2, d->padded_height / 2, d->chroma_stride);
    FillPlaneBoundaries(planes[2], d->padded_width / 2, d->padded_height / 2, d->chroma_stride);
    EXPECT_EQ(planes[0][-16 - 16 * d->luma_stride], 9);
    EXPECT_EQ(planes[0][d->padded_width + 15 + (d->padded_height + 15) * d->luma_stride], 11);
    EXPECT_EQ(planes[2][-16 - 16 * d->chroma_stride], 13);
    EXPECT_EQ(planes[1][-16 - 16 * d->chroma_stride], 128);
    H263DecompressClose(d);
    EXPECT_EQ(alloc.bad_deletes(), 0u);
}

TEST(DeblockingMethodTest, StoredAndReported) {
    CountingAllocator alloc;
    DecodeInstance_t* d = Open(alloc, 176, 144);
    ASSERT_NE(d, nullptr);
    int method = -1;
    EXPECT_EQ(GetDeblockingMethod(d, &method), 0);
    EXPECT_EQ(method, 0);
    for (int m : {2, 1, 0, 7}) {
        EXPECT_EQ(SetDeblockingMethod(d, m), 0);
        EXPECT_EQ(GetDeblockingMethod(d, &method), 0);
        EXPECT_EQ(method, m);
    }
    H263DecompressClose(d);
}

}  // namespace
