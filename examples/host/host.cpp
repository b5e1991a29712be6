// A reference host for the Quorvane plug-in: everything a host media
// framework does to decode a stream with it, in one file to copy from.
//
//   host [PLUGIN.so] STREAM.ivf
//
// It loads the installed plug-in (the path its build found through
// find_package(Quorvane) or pkg-config, or the one given), registers the
// component, makes one component and one instance with an allocator of its
// own, decodes every frame of an IVF file into a BGRA buffer (following the
// stream's size changes), reads each picture back through a blit, destroys
// everything, and checks that the allocator got every block back. HOST.md
// explains each step; the section "Streams" is the course followed here.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <quorvane/QuorvaneHostInterface.h>

namespace {

// --- The host's allocator ---------------------------------------------------
// Every byte the plug-in uses comes from here. This one counts the blocks it
// hands out, so that the host can tell whether all came back.
struct CountingAllocator {
    IAllocator base;  // first: the plug-in's IAllocator* is this record
    long live_blocks;
};

CountingAllocator* Self(IAllocator* allocator) {
    return reinterpret_cast<CountingAllocator*>(allocator);
}
void* New(IAllocator* allocator, unsigned long size) {
    void* block = std::malloc(size);
    if (block != nullptr)
        ++Self(allocator)->live_blocks;
    return block;
}
void* ZeroNew(IAllocator* allocator, unsigned long size) {
    void* block = std::calloc(1, size);
    if (block != nullptr)
        ++Self(allocator)->live_blocks;
    return block;
}
void Delete(IAllocator* allocator, void* block) {
    if (block != nullptr)
        --Self(allocator)->live_blocks;
    std::free(block);
}
const IAllocatorFunctions kAllocatorTable = {New, ZeroNew, Delete};

// --- The broker and the owner -----------------------------------------------
// RegisterComponents hands the component's factory to the broker's Register;
// the owner hears when a component's last reference goes.
QVComponentFactory g_factory = nullptr;

int Register(IRegistrationBroker*, unsigned long uid, unsigned long, unsigned long,
             QVComponentFactory factory) {
    if (uid != kQuorvaneComponentUID)
        return -1;
    g_factory = factory;
    return 0;
}
const IRegistrationBrokerFunctions kBrokerTable = {nullptr, nullptr, Register};

int ComponentReleased(IFrameworkOwner*, unsigned long, unsigned long) { return 0; }
const IFrameworkOwnerFunctions kOwnerTable = {nullptr, nullptr, nullptr, ComponentReleased};

// --- Reading IVF --------------------------------------------------------------
// A 32-byte file header ("DKIF", ..., fourcc "QVH3" at byte 8), then per
// frame a 12-byte header (the frame's size, little-endian, then an 8-byte
// timestamp) and the frame. The frames start at the picture header: they
// are embedded frames, without the one-byte prefix.
uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool ReadIvf(const char* path, std::vector<std::vector<uint8_t>>* frames) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t header[32];
    bool ok = std::fread(header, 1, 32, file) == 32 && std::memcmp(header, "DKIF", 4) == 0 &&
              std::memcmp(header + 8, "QVH3", 4) == 0;
    uint8_t frame_header[12];
    while (ok && std::fread(frame_header, 1, 12, file) == 12) {
        std::vector<uint8_t> frame(Le32(frame_header));
        ok = std::fread(frame.data(), 1, frame.size(), file) == frame.size();
        frames->push_back(frame);
    }
    std::fclose(file);
    return ok;
}

// --- Decoding -------------------------------------------------------------------
struct Stream {
    IVideoDecompressorInstance* instance = nullptr;
    uint32_t width = 0, height = 0;  // the size of `pixels`
    std::vector<uint8_t> pixels;     // BGRA, 4 x width bytes per row
    int decoded = 0, failed = 0, size_changes = 0;
};

// GetFrameDimensions answers only for a frame with its prefix byte, so the
// host asks it about a copy of the frame's head behind one (the size fields
// end within the header's first 10 bytes). 0 means the instance holds no
// decoder, after an open failed.
bool AskSize(Stream* s, const std::vector<uint8_t>& frame, uint32_t* width, uint32_t* height) {
    uint8_t head[17] = {0x10};
    const size_t copied = frame.size() < 16 ? frame.size() : 16;
    std::memcpy(head + 1, frame.data(), copied);
    IVideoDecompressDataStruct query{};
    query.data = head;
    query.data_size = static_cast<uint32_t>(copied + 1);
    query.width_ptr = width;
    query.height_ptr = height;
    return s->instance->functions->GetFrameDimensions(s->instance, &query) == 1;
}

// Decodes the frame once, straight into the buffer when `pixels` is set.
int Decode(Stream* s, std::vector<uint8_t>& frame, uint8_t* pixels, uint32_t* width,
           uint32_t* height) {
    IVideoDecompressDataStruct record{};
    record.data = frame.data();
    record.data_size = static_cast<uint32_t>(frame.size());
    record.embedded = true;  // IVF frames start at the picture header
    record.pixels = pixels;
    record.row_bytes = static_cast<int32_t>(4 * *width);  // at least 4 x width
    record.width_ptr = width;                             // with pixels: the size the buffer has
    record.height_ptr = height;                           // (and the frame's size afterwards)
    return s->instance->functions->DecompressFrame(s->instance, &record);
}

// The middle row through BlitTo32 must be the buffer's middle row.
bool BlitMatches(Stream* s) {
    std::vector<uint32_t> row(s->width);
    const int32_t y = static_cast<int32_t>(s->height / 2);
    IVideoBlitTo32Struct run{0, y, static_cast<int32_t>(s->width), row.data()};
    return s->instance->functions->BlitTo32(s->instance, &run) == 1 &&
           std::memcmp(row.data(), &s->pixels[4u * s->width * y], 4u * s->width) == 0;
}

void DecodeFrame(Stream* s, std::vector<uint8_t>& frame) {
    uint32_t width = 0, height = 0;
    if (!AskSize(s, frame, &width, &height)) {
        // No decoder since a failed open: a decode that expects a size no
        // frame has opens one at this frame's size and decodes nothing.
        // (EmbeddedIsKeyFrame answers 0 until then, key frames included.)
        uint8_t unused[4];
        width = height = 0xffffffffu;
        Decode(s, frame, unused, &width, &height);
        if (!AskSize(s, frame, &width, &height)) {
            ++s->failed;  // no decoder opens for this frame
            return;
        }
    }
    if (width > 4096 || height > 4096) {
        // Beyond the decoder's limit: handed over without a buffer, it fails.
        Decode(s, frame, nullptr, &width, &height);
        ++s->failed;
        return;
    }
    if (width != s->width || height != s->height) {
        s->size_changes += s->decoded > 0 ? 1 : 0;
        s->width = width;
        s->height = height;
        s->pixels.assign(4u * width * height + 4, 0);
    }
    if (Decode(s, frame, s->pixels.data(), &width, &height) == 1 && BlitMatches(s))
        ++s->decoded;
    else
        ++s->failed;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef QUORVANE_PLUGIN
    const char* plugin = argc == 3 ? argv[1] : QUORVANE_PLUGIN;
#else
    const char* plugin = argc == 3 ? argv[1] : nullptr;
#endif
    if (argc < 2 || argc > 3 || plugin == nullptr) {
        std::fprintf(stderr, "usage: %s [PLUGIN.so] STREAM.ivf\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<uint8_t>> frames;
    if (!ReadIvf(argv[argc - 1], &frames)) {
        std::fprintf(stderr, "host: %s is no readable IVF file\n", argv[argc - 1]);
        return 1;
    }

    // 1. Load the library and call its one entry with the broker.
    void* library = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "host: %s\n", dlerror());
        return 1;
    }
    auto entry =
        reinterpret_cast<QVRegisterComponentsFunction>(dlsym(library, kRegisterComponentsSymbol));
    IRegistrationBroker broker{&kBrokerTable};
    if (entry == nullptr || entry(&broker) != 0 || g_factory == nullptr) {
        std::fprintf(stderr, "host: %s registered no component\n", plugin);
        return 1;
    }

    // 2. A component, made with the host's framework object, and retained.
    CountingAllocator allocator{{&kAllocatorTable}, 0};
    IFrameworkOwner owner{&kOwnerTable};
    CFFrameworkObject framework{&owner, &allocator.base};
    IGenericComponentFunctions* generic_functions = nullptr;  // must be null
    IGenericComponent* generic = nullptr;
    if (g_factory(&framework, &generic_functions, &generic) != 0) {
        std::fprintf(stderr, "host: the factory failed\n");
        return 1;
    }
    IVideoDecompressorComponent* component = AsVideoDecompressorComponent(generic);
    component->functions->Retain(component);

    // 3. One instance for the stream; every frame through its table.
    Stream stream;
    stream.instance = component->functions->CreateDecompressor(component, 0);
    if (stream.instance != nullptr)
        for (std::vector<uint8_t>& frame : frames)
            DecodeFrame(&stream, frame);

    // 4. Instances first, then the last Release frees the component; the
    // library goes last.
    component->functions->DestroyDecompressor(component, stream.instance);
    component->functions->Release(component);
    dlclose(library);

    std::printf("host: %s: %zu frames, %d decoded, %d failed, %d size changes, %ld blocks left\n",
                argv[argc - 1], frames.size(), stream.decoded, stream.failed, stream.size_changes,
                allocator.live_blocks);
    return stream.instance != nullptr && stream.failed == 0 && allocator.live_blocks == 0 ? 0 : 1;
}
