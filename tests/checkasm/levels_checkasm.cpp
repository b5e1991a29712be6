// The feature mask reaches every table: a decompress context opened under a
// level's mask holds, in its decoder and in itself, exactly the entries that
// level's init gives, and the C entries under mask 0; the detected features
// are never widened by the mask.
#include "color/ColorContext.h"
#include "color/ColorDsp.h"
#include "decoder/DecodeInstance.h"
#include "plugin/DecompressDispatch.h"
#include "tests/checkasm/Checkasm.h"
#include "tests/support/CountingAllocator.h"

namespace {

bool SameMc(const McDsp_t& a, const McDsp_t& b) {
    for (int hy = 0; hy < 2; ++hy)
        for (int hx = 0; hx < 2; ++hx)
            if (a.put[hy][hx] != b.put[hy][hx] || a.add[hy][hx] != b.add[hy][hx] ||
                a.put16[hy][hx] != b.put16[hy][hx] || a.add16[hy][hx] != b.add16[hy][hx] ||
                a.chroma_put[hy][hx] != b.chroma_put[hy][hx] ||
                a.chroma_add[hy][hx] != b.chroma_add[hy][hx])
                return false;
    return a.copy16 == b.copy16 && a.copy8 == b.copy8;
}

bool SameIdct(const IdctDsp_t& a, const IdctDsp_t& b) {
    for (int shape = 0; shape < kIdctShapes; ++shape)
        if (a.full[shape] != b.full[shape] || a.intra[shape] != b.intra[shape] ||
            a.intra_clear[shape] != b.intra_clear[shape])
            return false;
    return a.ten == b.ten && a.dc == b.dc;
}

bool SameColor(const ColorDsp_t& a, const ColorDsp_t& b) {
    return a.bgra_rows == b.bgra_rows && a.span32 == b.span32 && a.span16 == b.span16;
}

// Only features the build has kernels for are reported, whatever the CPU
// has; AArch64 always has NEON.
TEST(CheckasmLevels, DetectedFeaturesAreBuiltOnes) {
    EXPECT_EQ(GetDetectedCpuFeatures() & ~GetBuiltCpuFeatures(), 0u);
#if defined(__aarch64__)
    EXPECT_EQ(GetDetectedCpuFeatures(), GetBuiltCpuFeatures());
#endif
}

TEST(CheckasmLevels, MaskReachesEveryTable) {
    CountingAllocator alloc;
    for (const CpuLevel_t& level : AvailableCpuLevels()) {
        const ScopedCpuMask mask(level.flags);
        EXPECT_EQ(GetCpuFeatures(), GetDetectedCpuFeatures() & level.flags) << level.name;
        McDsp_t mc;
        IdctDsp_t idct;
        ColorDsp_t color;
        McDspInit(&mc, level.flags);
        IdctDspInit(&idct, level.flags);
        ColorDspInit(&color, level.flags);
        void* handle = DecompressOpen(176, 144, alloc.get());
        ASSERT_NE(handle, nullptr);
        const DecodeInstance_t* decoder = DecompressDecoder(handle);
        const ColorDsp_t& context_color = *ContextColorDsp(handle);
        EXPECT_TRUE(SameMc(decoder->mc, mc)) << level.name;
        EXPECT_TRUE(SameIdct(decoder->idct, idct)) << level.name;
        EXPECT_TRUE(SameColor(context_color, color)) << level.name;
        if (level.flags == 0) {
            McDspInitC(&mc);
            IdctDspInitC(&idct);
            ColorDspInitC(&color);
            EXPECT_TRUE(SameMc(decoder->mc, mc));
            EXPECT_TRUE(SameIdct(decoder->idct, idct));
            EXPECT_TRUE(SameColor(context_color, color));
        }
        DecompressClose(handle);
    }
    EXPECT_EQ(alloc.live_blocks(), 0u);
}

}  // namespace
