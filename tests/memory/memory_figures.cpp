// What a host's allocator gives the plug-in, per picture size: a component
// and an instance are made through the plug-in's tables with a counting
// allocator, and a stream of one size is decoded into a BGRA buffer and read
// back through the blitters. Prints one table row per size: the component's
// bytes, the instance's bytes before its first frame (the adapter with its
// first, 128 x 96 context) and once that frame has opened a context of the
// stream's size, and the allocations made while the remaining frames are
// decoded and blitted, which must be none (the program fails otherwise, and
// when anything is left allocated after teardown).
//
//   qv_memory [WIDTHxHEIGHT ...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/TestFrames.h"
#include "tests/robustness/PluginHost.h"
#include "tests/support/CountingAllocator.h"

namespace {

struct Size {
    int width;
    int height;
};

constexpr Size kDefaultSizes[] = {
    {128, 96},   {176, 144},   {352, 288},   {640, 480},   {704, 576},
    {1280, 720}, {1408, 1152}, {1920, 1080}, {4096, 4096},
};
constexpr int kFramesAfterTheFirst = 4;

struct Figures {
    size_t component_bytes = 0;
    size_t instance_blocks_first = 0;
    size_t instance_bytes_first = 0;
    size_t instance_blocks = 0;
    size_t instance_bytes = 0;
    unsigned long per_frame_requests = 0;
    bool decoded = true;
    size_t left_after_teardown = 0;
};

// An intra picture first, then inter pictures (all macroblocks skipped) and
// another intra picture, each decoded into the host's buffer and read back.
std::vector<std::vector<uint8_t>> StreamOf(Size size) {
    std::vector<std::vector<uint8_t>> frames;
    TestPicture picture = TestPictureOfSize(size.width, size.height);
    frames.push_back(BuildTestFrame(picture));
    for (int i = 0; i < kFramesAfterTheFirst; ++i) {
        picture.type = i == 2 ? kTestIntra : kTestInter;
        picture.shift = i;
        frames.push_back(BuildTestFrame(picture));
    }
    return frames;
}

bool DecodeAndRead(IVideoDecompressorInstance* instance, std::vector<uint8_t>& frame, Size size,
                   std::vector<uint8_t>* pixels, std::vector<uint32_t>* row) {
    uint32_t width = static_cast<uint32_t>(size.width);
    uint32_t height = static_cast<uint32_t>(size.height);
    bool flag = true;
    IVideoDecompressDataStruct record{};
    record.data = frame.data();
    record.data_size = static_cast<uint32_t>(frame.size());
    record.embedded = true;
    record.row_bytes = 4 * size.width;
    record.height_ptr = &height;
    record.width_ptr = &width;
    record.flag_ptr = &flag;
    record.pixels = pixels->data();
    if (instance->functions->DecompressFrame(instance, &record) != 1)
        return false;
    for (int y = 0; y < size.height; ++y) {
        IVideoBlitTo32Struct run{0, y, size.width, row->data()};
        if (instance->functions->BlitTo32(instance, &run) != 1)
            return false;
    }
    return true;
}

Figures Measure(Size size) {
    Figures figures;
    std::vector<std::vector<uint8_t>> frames = StreamOf(size);
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
    std::vector<uint32_t> row(static_cast<size_t>(size.width));
    CountingAllocator allocator;
    {
        qvtest::PluginHost host(allocator.get());
        if (host.CreateComponent() != 0) {
            figures.decoded = false;
            return figures;
        }
        figures.component_bytes = allocator.live_bytes();
        IVideoDecompressorInstance* instance = host.CreateInstance();
        if (instance == nullptr) {
            figures.decoded = false;
            return figures;
        }
        figures.instance_blocks_first = allocator.live_blocks() - 1;
        figures.instance_bytes_first = allocator.live_bytes() - figures.component_bytes;
        figures.decoded = DecodeAndRead(instance, frames[0], size, &pixels, &row);
        figures.instance_blocks = allocator.live_blocks() - 1;
        figures.instance_bytes = allocator.live_bytes() - figures.component_bytes;
        const unsigned long before = allocator.requests();
        for (size_t i = 1; i < frames.size(); ++i)
            figures.decoded =
                DecodeAndRead(instance, frames[i], size, &pixels, &row) && figures.decoded;
        figures.per_frame_requests = allocator.requests() - before;
        host.DestroyInstance(instance);
    }
    figures.left_after_teardown = allocator.live_blocks();
    return figures;
}

bool ParseSize(const char* text, Size* size) {
    return std::sscanf(text, "%dx%d", &size->width, &size->height) == 2 && size->width > 0 &&
           size->height > 0 && size->width <= 65535 && size->height <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Size> sizes(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    if (argc > 1)
        sizes.clear();
    for (int i = 1; i < argc; ++i) {
        Size size{};
        if (!ParseSize(argv[i], &size)) {
            std::fprintf(stderr, "qv_memory: not a picture size: %s\n", argv[i]);
            return 1;
        }
        sizes.push_back(size);
    }
    std::printf("pointer size %zu bytes\n\n", sizeof(void*));
    std::printf(
        "| picture | component | instance before its first frame | instance at the "
        "picture's size | allocations in %d more frames |\n",
        kFramesAfterTheFirst);
    std::printf("|---|---|---|---|---|\n");
    bool ok = true;
    for (const Size& size : sizes) {
        const Figures f = Measure(size);
        std::printf(
            "| %d x %d | %zu bytes | %zu bytes in %zu blocks | %zu bytes in %zu blocks "
            "| %lu |\n",
            size.width, size.height, f.component_bytes, f.instance_bytes_first,
            f.instance_blocks_first, f.instance_bytes, f.instance_blocks, f.per_frame_requests);
        if (!f.decoded || f.per_frame_requests != 0 || f.left_after_teardown != 0) {
            std::fprintf(stderr,
                         "qv_memory: %d x %d: %s, %lu allocations while decoding, %zu blocks "
                         "left after teardown\n",
                         size.width, size.height, f.decoded ? "decoded" : "NOT decoded",
                         f.per_frame_requests, f.left_after_teardown);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
