// Whole-stream decoding of natural content: the shipped sample (astronaut,
// 352 x 288, fixed quantiser) and the rate-controlled corpus stream, through
// the decompress context by the adapter's stream rule, with and without BGRA
// output. Items are frames, so items_per_second is frames per second. Each
// runs at every kernel level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/CpuLevelArgs.h"
#include "bench/FileBytes.h"
#include "color/BgraImage.h"
#include "formats/Ivf.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

namespace {

struct Stream {
    qv::IvfHeader header;
    std::vector<std::vector<uint8_t>> frames;
};

bool LoadStream(const std::string& path, Stream* stream) {
    qv::IvfReader reader;
    std::vector<uint8_t> bytes;
    if (!LoadFile(path, &bytes) || !reader.Open(std::make_unique<qv::MemorySource>(bytes)))
        return false;
    stream->header = reader.header();
    std::vector<uint8_t> frame;
    uint64_t timestamp = 0;
    while (reader.ReadFrame(&frame, &timestamp) == qv::IvfStatus::kOk)
        stream->frames.push_back(frame);
    return !stream->frames.empty();
}

void DecodeStream(benchmark::State& state, const char* path, bool bgra) {
    UseCpuLevel(state, 0);
    Stream stream;
    if (!LoadStream(std::string(QV_SOURCE_DIR) + "/" + path, &stream)) {
        state.SkipWithError("cannot read the stream");
        return;
    }
    const int width = stream.header.width;
    const int height = stream.header.height;
    IAllocator* allocator = nullptr;
    CFAllocator_CreateComponentSingleton(&allocator);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    QVImage_t image{kImageFormatBGRA, width, height, 0, 4 * width, pixels.data()};
    int failures = 0;
    for (auto _ : state) {
        // A fresh context per pass, opened at the size of the stream's first
        // frame (its key frame), as the stream rule does for a caller with none.
        void* context = nullptr;
        StreamFrame_t header;
        for (std::vector<uint8_t>& frame : stream.frames)
            failures += DecompressStreamFrame(&context, allocator, frame.data(),
                                              static_cast<unsigned>(frame.size()),
                                              bgra ? &image : nullptr, &header) != 0;
        DecompressClose(context);
    }
    if (failures != 0)
        state.SkipWithError("a frame failed to decode");
    benchmark::DoNotOptimize(pixels.data());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(stream.frames.size()));
    CFAllocator_FreeComponentSingleton(allocator);
    SetCpuFeatureMask(~0u);
}

void BM_SampleStreamYuv(benchmark::State& state) {
    DecodeStream(state, "samples/astronaut.ivf", false);
}
void BM_SampleStreamBgra(benchmark::State& state) {
    DecodeStream(state, "samples/astronaut.ivf", true);
}
void BM_RateControlledStreamYuv(benchmark::State& state) {
    DecodeStream(state, "tests/streams/astronaut_rc.ivf", false);
}

BENCHMARK(BM_SampleStreamYuv)->Apply(CpuLevelArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleStreamBgra)->Apply(CpuLevelArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RateControlledStreamYuv)->Apply(CpuLevelArgs)->Unit(benchmark::kMillisecond);

}  // namespace
