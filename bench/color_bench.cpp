// Colour conversion throughput at 352 x 288: the whole picture as BGRA
// (opaque and with alpha), and 32-bit and 16-bit spans of whole rows.
// Items are pixels, so items_per_second / 1e6 is megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/CpuLevelArgs.h"
#include "color/BgraImage.h"
#include "color/ColorContext.h"
#include "color/RgbBlitters.h"
#include "framework/CFAllocatorImpl.h"
#include "framework/CpuFeatures.h"

namespace {

constexpr int kWidth = 352;
constexpr int kHeight = 288;
constexpr int kBorder = 16;

// A picture laid out like the decoder's (bordered planes). Smooth content
// (gradients with a little noise, inside the studio range) behaves like a
// natural picture: clamping is rare. Noise over the whole 0..255 range is
// the worst case: clamping fires on about half the pixels, unpredictably.
enum class Content { kSmooth, kNoise };

class BenchPicture {
public:
    explicit BenchPicture(Content content = Content::kSmooth)
        : luma_stride_(kWidth + 2 * kBorder),
          chroma_stride_(kWidth / 2 + 2 * kBorder),
          y_(static_cast<size_t>(luma_stride_) * (kHeight + 2 * kBorder)),
          u_(static_cast<size_t>(chroma_stride_) * (kHeight / 2 + 2 * kBorder)),
          v_(u_.size()),
          alpha_(static_cast<size_t>(kWidth) * kHeight) {
        uint32_t x = 1;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return static_cast<uint8_t>(x >> 24);
        };
        if (content == Content::kNoise) {
            for (auto& s : y_) s = next();
            for (auto& s : u_) s = next();
            for (auto& s : v_) s = next();
        } else {
            Smooth(y_, luma_stride_, 40, 180, next);
            Smooth(u_, chroma_stride_, 90, 70, next);
            Smooth(v_, chroma_stride_, 100, 60, next);
        }
        for (auto& s : alpha_) s = next();
        CFAllocator_CreateComponentSingleton(&allocator_);
        ctx_ = OpenColorContext(allocator_);
        picture_.planes[0] = y_.data() + kBorder * luma_stride_ + kBorder;
        picture_.planes[1] = u_.data() + kBorder * chroma_stride_ + kBorder;
        picture_.planes[2] = v_.data() + kBorder * chroma_stride_ + kBorder;
        picture_.luma_stride = luma_stride_;
        picture_.chroma_stride = chroma_stride_;
        SetContextPicture(ctx_, picture_);
    }
    ~BenchPicture() {
        CloseColorContext(ctx_);
        CFAllocator_FreeComponentSingleton(allocator_);
    }
    void AttachAlpha() {
        picture_.planes[3] = alpha_.data();
        picture_.alpha_stride = kWidth;
        SetContextPicture(ctx_, picture_);
    }
    void* context() { return ctx_; }

private:
    template <typename Next>
    static void Smooth(std::vector<uint8_t>& plane, int stride, int base, int range, Next& next) {
        const int rows = static_cast<int>(plane.size()) / stride;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < stride; ++c)
                plane[static_cast<size_t>(r) * stride + c] = static_cast<uint8_t>(
                    base + (range * (c + r)) / (stride + rows) + (next() & 7));
    }

    IAllocator* allocator_ = nullptr;
    int luma_stride_;
    int chroma_stride_;
    std::vector<uint8_t> y_, u_, v_, alpha_;
    ContextPicture_t picture_{{nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, kWidth, kHeight, true};
    void* ctx_ = nullptr;
};

void RunBgra(benchmark::State& state, bool alpha) {
    UseCpuLevel(state, 1);
    BenchPicture pic(state.range(0) ? Content::kNoise : Content::kSmooth);
    if (alpha)
        pic.AttachAlpha();
    std::vector<uint8_t> pixels(static_cast<size_t>(4) * kWidth * kHeight);
    QVImage_t image{kImageFormatBGRA, kWidth, kHeight, 0, 4 * kWidth, pixels.data()};
    for (auto _ : state) {
        CreateBGRAFromYUV(pic.context(), &image);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    SetCpuFeatureMask(~0u);
}

void BM_BgraPicture(benchmark::State& state) { RunBgra(state, false); }
void BM_BgraPictureWithAlpha(benchmark::State& state) { RunBgra(state, true); }

// Whole rows, starting at column state.range(0) (0 or 1), one call per row.
void BM_Span32(benchmark::State& state) {
    UseCpuLevel(state, 2);
    BenchPicture pic(state.range(1) ? Content::kNoise : Content::kSmooth);
    const long start = state.range(0);
    const int count = kWidth - static_cast<int>(start);
    std::vector<uint32_t> out(kWidth);
    for (auto _ : state) {
        for (long row = 0; row < kHeight; ++row)
            BlitYUVto32(pic.context(), start, row, count, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count * kHeight);
    SetCpuFeatureMask(~0u);
}

void BM_Span16(benchmark::State& state) {
    UseCpuLevel(state, 2);
    BenchPicture pic(state.range(1) ? Content::kNoise : Content::kSmooth);
    const auto format = static_cast<EPixelFormat>(state.range(0));
    std::vector<uint16_t> out(kWidth);
    for (auto _ : state) {
        for (long row = 0; row < kHeight; ++row)
            BlitYUVto16(pic.context(), 0, row, kWidth, out.data(), format);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    SetCpuFeatureMask(~0u);
}

// One pixel per call over the whole picture: the cost of the call and the
// addressing, for comparison with the spans.
void BM_Single32(benchmark::State& state) {
    BenchPicture pic;
    uint32_t out = 0;
    for (auto _ : state) {
        for (long row = 0; row < kHeight; ++row)
            for (long col = 0; col < kWidth; ++col) {
                BlitYUVto32Single(pic.context(), col, row, &out);
                benchmark::DoNotOptimize(out);
            }
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

// The levels this machine has, as indices into kCpuLevels.
std::vector<int64_t> Levels() {
    std::vector<int64_t> levels;
    for (int i = 0; i < kCpuLevelCount; ++i)
        if ((kCpuLevels[i].flags & GetDetectedCpuFeatures()) == kCpuLevels[i].flags)
            levels.push_back(i);
    return levels;
}

// Second argument (first for the pictures): 0 smooth content, 1 noise; the
// last one the kernel level.
BENCHMARK(BM_BgraPicture)->ArgNames({"noise", "level"})->ArgsProduct({{0, 1}, Levels()});
BENCHMARK(BM_BgraPictureWithAlpha)->ArgNames({"noise", "level"})->ArgsProduct({{0, 1}, {0}});
BENCHMARK(BM_Span32)
    ->ArgNames({"start", "noise", "level"})
    ->ArgsProduct({{0, 1}, {0, 1}, Levels()});
BENCHMARK(BM_Span16)
    ->ArgNames({"format", "noise", "level"})
    ->ArgsProduct({{ePixelFormatRGB555, ePixelFormatRGB565, ePixelFormatARGB4444},
                   {0, 1},
                   Levels()});
BENCHMARK(BM_Single32);
