// Decodes IVF streams through the built plug-in the way a player would: the
// library is loaded with dlopen, one component and one instance decode every
// frame of each stream with its prefix byte, asking GetFrameDimensions for
// the size first and supplying a BGRA buffer of that size, and every row of
// each picture is read back through BlitTo32 as well. Every frame must
// decode, the BGRA buffer and the blitted rows must agree, and nothing may
// be left allocated. Made to be run under valgrind as well as on its own.
//
// Usage: plugin_ivf_host libplumeviddec_quorvane.so stream.ivf...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/Ivf.h"
#include "plugin/QuorvaneHostInterface.h"
#include "tests/host/LoadedFactory.h"
#include "tests/support/CountingAllocator.h"
#include "tools/common/FileSink.h"

namespace {

constexpr uint8_t kPrefixByte = 0x10;

struct StreamCounts {
    unsigned frames = 0;
    unsigned decoded = 0;
    unsigned mismatched = 0;
};

// The whole picture row by row through BlitTo32 against the BGRA buffer.
bool BlitsMatchImage(IVideoDecompressorInstance* instance, const std::vector<uint8_t>& image,
                     uint32_t width, uint32_t height) {
    std::vector<uint32_t> row(width);
    for (uint32_t y = 0; y < height; ++y) {
        IVideoBlitTo32Struct run{0, static_cast<int32_t>(y), static_cast<int32_t>(width),
                                 row.data()};
        if (instance->functions->BlitTo32(instance, &run) != 1 ||
            std::memcmp(row.data(), image.data() + static_cast<size_t>(y) * width * 4,
                        width * 4u) != 0)
            return false;
    }
    return true;
}

// One frame as the host hands it over: size query, then the decode into a
// buffer of that size.
bool DecodeFrame(IVideoDecompressorInstance* instance, const std::vector<uint8_t>& frame,
                 StreamCounts* counts) {
    const IVideoDecompressorInstanceFunctions* f = instance->functions;
    // Sized once and filled: growing a one-byte vector by insert() draws a
    // false array-bounds warning from GCC 12 under ThreadSanitizer.
    std::vector<uint8_t> bytes(frame.size() + 1);
    bytes[0] = kPrefixByte;
    std::copy(frame.begin(), frame.end(), bytes.begin() + 1);
    uint32_t width = 0, height = 0;
    bool flag = true;
    IVideoDecompressDataStruct record{};
    record.data = bytes.data();
    record.data_size = static_cast<uint32_t>(bytes.size());
    record.height_ptr = &height;
    record.width_ptr = &width;
    record.flag_ptr = &flag;
    if (f->GetFrameDimensions(instance, &record) != 1)
        return false;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4);
    record.row_bytes = static_cast<int32_t>(width * 4);
    record.pixels = image.data();
    if (f->DecompressFrame(instance, &record) != 1)
        return false;
    ++counts->decoded;
    if (!BlitsMatchImage(instance, image, width, height))
        ++counts->mismatched;
    return true;
}

bool DecodeStream(IVideoDecompressorInstance* instance, const char* path) {
    qv::IvfReader reader;
    std::string error;
    if (!qv::OpenFileReader(path, &reader, &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    StreamCounts counts;
    std::vector<uint8_t> frame;
    uint64_t timestamp = 0;
    qv::IvfStatus status;
    while ((status = reader.ReadFrame(&frame, &timestamp)) == qv::IvfStatus::kOk) {
        ++counts.frames;
        if (!DecodeFrame(instance, frame, &counts))
            std::fprintf(stderr, "%s: frame %u not decoded\n", path, counts.frames - 1);
    }
    std::printf("%s: %u frames, %u decoded, %u differing from their blitted rows\n", path,
                counts.frames, counts.decoded, counts.mismatched);
    return status == qv::IvfStatus::kEnd && counts.frames > 0 && counts.decoded == counts.frames &&
           counts.mismatched == 0;
}

bool DecodeAll(QVComponentFactory factory, int count, char** paths) {
    CountingAllocator allocator;
    CFFrameworkObject framework{nullptr, allocator.get()};
    IGenericComponentFunctions* generic_functions = nullptr;
    IGenericComponent* generic = nullptr;
    if (factory(&framework, &generic_functions, &generic) != 0 || generic == nullptr)
        return false;
    IVideoDecompressorComponent* component = AsVideoDecompressorComponent(generic);
    const IVideoDecompressorComponentFunctions* c = component->functions;
    c->Retain(component);
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        IVideoDecompressorInstance* instance = c->CreateDecompressor(component, 0);
        ok = instance != nullptr && DecodeStream(instance, paths[i]) && ok;
        c->DestroyDecompressor(component, instance);
    }
    c->Release(component);
    std::printf("plugin_ivf_host: %lu allocations, %zu blocks left\n", allocator.requests(),
                allocator.live_blocks());
    return ok && allocator.live_blocks() == 0 && allocator.bad_deletes() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s libplumeviddec_quorvane.so stream.ivf...\n", argv[0]);
        return 2;
    }
    qvtest::LoadedFactory loaded(argv[1]);
    bool ok = loaded.factory() != nullptr && DecodeAll(loaded.factory(), argc - 2, argv + 2);
    ok = loaded.Unload() && ok;
    return ok ? 0 : 1;
}
