// The colour layer's own context: its open against every allocation
// failure, the kernels of the CPU mask, and the picture it shows as a
// caller puts it in and a reader finds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "color/ColorContext.h"
#include "color/ColorDsp.h"
#include "color/RgbBlitters.h"
#include "framework/CpuFeatures.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/CpuLevels.h"
#include "tests/support/OpenFailures.h"

namespace {

void ExpectPicture(const ContextPicture_t& got, const ContextPicture_t& want, const char* what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got.planes[i], want.planes[i]) << what << ": plane " << i;
    EXPECT_EQ(got.luma_stride, want.luma_stride) << what;
    EXPECT_EQ(got.chroma_stride, want.chroma_stride) << what;
    EXPECT_EQ(got.alpha_stride, want.alpha_stride) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.planes_block, want.planes_block) << what;
}

TEST(ColorContext, SurvivesEveryAllocationFailure) {
    const unsigned long failures =
        FailEachAllocationOfOpen([](IAllocator* allocator) { return OpenColorContext(allocator); },
                                 [](void* ctx) { CloseColorContext(ctx); });
    EXPECT_GE(failures, 2u);  // the context and the converter's tables
    CloseColorContext(nullptr);
}

TEST(ColorContext, OpensWithoutAPictureAndWithTheMaskKernels) {
    CountingAllocator alloc;
    for (unsigned mask : {0u, ~0u}) {
        const ScopedCpuMask scoped(mask);
        void* ctx = OpenColorContext(alloc.get());
        ASSERT_NE(ctx, nullptr);
        ExpectPicture(ContextPictureOf(ctx),
                      ContextPicture_t{{nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, 0, 0, true},
                      "fresh");
        EXPECT_NE(ContextColorConverter(ctx), nullptr);
        ColorDsp_t want;
        ColorDspInit(&want, GetCpuFeatures());
        const ColorDsp_t* dsp = ContextColorDsp(ctx);
        EXPECT_EQ(dsp->bgra_rows, want.bgra_rows) << mask;
        EXPECT_EQ(dsp->span32, want.span32) << mask;
        EXPECT_EQ(dsp->span16, want.span16) << mask;
        CloseColorContext(ctx);
    }
    EXPECT_EQ(alloc.live_blocks(), 0u);
}

// What goes in comes out, the outputs read it, and a picture without its
// planes block reads as none however its planes are set.
TEST(ColorContext, ShowsThePictureItIsGiven) {
    CountingAllocator alloc;
    void* ctx = OpenColorContext(alloc.get());
    ASSERT_NE(ctx, nullptr);
    std::vector<uint8_t> y(7 * 2, 235), u(4, 128), v(4, 128), alpha(6 * 2, 9);
    ContextPicture_t picture{{y.data(), u.data(), v.data(), alpha.data()}, 7, 2, 6, 4, 2, true};
    SetContextPicture(ctx, picture);
    ExpectPicture(ContextPictureOf(ctx), picture, "shown");
    uint32_t pixel = 0;
    BlitYUVto32Single(ctx, 3, 1, &pixel);
    EXPECT_EQ(pixel, 0xfffefefeu);

    picture.planes_block = false;
    SetContextPicture(ctx, picture);
    ExpectPicture(ContextPictureOf(ctx),
                  ContextPicture_t{{nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, 4, 2, false},
                  "no planes block");
    BlitYUVto32Single(ctx, 3, 1, &pixel);
    EXPECT_EQ(pixel, 0xff000000u);
    CloseColorContext(ctx);
    EXPECT_EQ(alloc.live_blocks(), 0u);
}

}  // namespace
