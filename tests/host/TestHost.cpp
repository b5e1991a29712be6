// A host for the built plug-in. It does what a host media framework does:
// loads the library with dlopen, resolves the mangled entry with dlsym,
// registers through a broker of its own, makes a component with a framework
// object whose allocator counts every block, and drives instances through
// their function tables only. At the end nothing may be left allocated.
//
// Usage: plugin_test_host path/to/libplumeviddec_quorvane.so
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "plugin/QuorvaneHostInterface.h"
#include "tests/host/TestFrames.h"
#include "tests/host/TestRecords.h"
#include "tests/support/CountingAllocator.h"

namespace {

int g_checks = 0;
int g_failures = 0;

void Check(bool ok, const char* what, int line) {
    ++g_checks;
    if (ok)
        return;
    ++g_failures;
    std::fprintf(stderr, "FAILED (line %d): %s\n", line, what);
}

#define HOST_CHECK(expr) Check((expr), #expr, __LINE__)

// ---------------------------------------------------------------------------
// The host's own objects. Each starts with its interface word, so the
// plug-in's pointer is the address of the whole record.

struct Owner {
    IFrameworkOwner owner;
    int released = 0;
    unsigned long uid = 0;
    unsigned long reserved = 1;
};

int ComponentReleased(IFrameworkOwner* owner, unsigned long uid, unsigned long reserved) {
    auto* self = reinterpret_cast<Owner*>(owner);
    ++self->released;
    self->uid = uid;
    self->reserved = reserved;
    return 0;
}

const IFrameworkOwnerFunctions kOwnerTable = {nullptr, nullptr, nullptr, ComponentReleased};

// Every row through the 32-bit and 16-bit run blits (in every format, from
// odd and even columns) and a grid of single pixels, against the pixels the
// picture must show.
bool BlitsShow(IVideoDecompressorInstance* instance, const TestPicture& picture) {
    const IVideoDecompressorInstanceFunctions* f = instance->functions;
    bool ok = true;
    std::vector<uint32_t> row32(static_cast<size_t>(picture.width));
    std::vector<uint16_t> row16(static_cast<size_t>(picture.width));
    const int32_t formats[] = {4, 5, 6, 7};
    for (int y = 0; y < picture.height; ++y) {
        for (int start = 0; start < 2; ++start) {
            int32_t count = picture.width - 2 * start;
            IVideoBlitTo32Struct run{start, y, count, row32.data()};
            ok = ok && f->BlitTo32(instance, &run) == 1;
            for (int i = 0; i < count; ++i)
                ok = ok && row32[i] == TestColourAt(picture, start + i, y).argb;
            for (int32_t format : formats) {
                IVideoBlitTo16Struct run16{start, y, count, row16.data(), format};
                ok = ok && f->BlitTo16(instance, &run16) == 1;
                for (int i = 0; i < count; ++i)
                    ok = ok && row16[i] == Expected16(TestColourAt(picture, start + i, y), format);
            }
        }
    }
    for (int y = 0; y < picture.height; y += 7) {
        for (int x = 0; x < picture.width; x += 5) {
            uint32_t p32 = 0;
            IVideoBlitTo32SingleStruct one{x, y, &p32};
            ok = ok && f->BlitTo32Single(instance, &one) == 1 &&
                 p32 == TestColourAt(picture, x, y).argb;
            for (int32_t format : formats) {
                uint16_t p16 = 0;
                IVideoBlitTo16SingleStruct one16{x, y, &p16, format};
                ok = ok && f->BlitTo16Single(instance, &one16) == 1 &&
                     p16 == Expected16(TestColourAt(picture, x, y), format);
            }
        }
    }
    return ok;
}

// Requests outside the picture write nothing and fail.
bool OutsideBlitsRefused(IVideoDecompressorInstance* instance, const TestPicture& picture) {
    const IVideoDecompressorInstanceFunctions* f = instance->functions;
    uint32_t guard32[4] = {1, 2, 3, 4};
    uint16_t guard16[4] = {1, 2, 3, 4};
    IVideoBlitTo32Struct past_end{picture.width - 2, 0, 4, guard32};
    IVideoBlitTo16Struct below{0, picture.height, 1, guard16, 5};
    IVideoBlitTo32SingleStruct left{-1, 0, guard32};
    IVideoBlitTo16SingleStruct right{picture.width, 0, guard16, 6};
    return f->BlitTo32(instance, &past_end) == 0 && f->BlitTo16(instance, &below) == 0 &&
           f->BlitTo32Single(instance, &left) == 0 && f->BlitTo16Single(instance, &right) == 0 &&
           guard32[0] == 1 && guard32[3] == 4 && guard16[0] == 1 && guard16[3] == 4;
}

// ---------------------------------------------------------------------------
// The stream of the first instance: 176 x 144 with and without prefix and
// pixels, an inter picture, then a size change to 128 x 96.

void DecodeFirstStream(IVideoDecompressorInstance* instance, CountingAllocator& allocator) {
    const IVideoDecompressorInstanceFunctions* f = instance->functions;
    const TestPicture first = TestPictureOfCode(kSize176x144, kPictureIntra, 0);
    const std::vector<uint8_t> first_frame = BuildTestFrame(first);

    // The instance starts at 128 x 96: the first frame changes the size in
    // the same call when the host asks for no pixels.
    DecodeCall call1(WithPrefix(0x10, first_frame), false);
    HOST_CHECK(f->GetFrameDimensions(instance, &call1.record) == 1);
    HOST_CHECK(call1.width == 176 && call1.height == 144);
    HOST_CHECK(f->EmbeddedIsKeyFrame(instance, first_frame.data(), first_frame.size(), false) == 1);
    HOST_CHECK(f->DecompressFrame(instance, &call1.record) == 1);
    HOST_CHECK(call1.width == 176 && call1.height == 144 && !call1.flag);
    HOST_CHECK(call1.record.data == call1.bytes.data() + 1);
    HOST_CHECK(call1.record.data_size == first_frame.size());
    HOST_CHECK(BlitsShow(instance, first));
    HOST_CHECK(OutsideBlitsRefused(instance, first));

    // A prefix byte below 16 is refused and leaves the record alone.
    DecodeCall refused(WithPrefix(0x0F, first_frame), false);
    HOST_CHECK(f->DecompressFrame(instance, &refused.record) == 0);
    HOST_CHECK(refused.record.data == refused.bytes.data() && refused.flag);

    // An embedded frame with pixels: decoding it allocates nothing.
    const TestPicture second = TestPictureOfCode(kSize176x144, kPictureIntra, 3);
    std::vector<uint8_t> image;
    DecodeCall call2(BuildTestFrame(second), true);
    call2.WantPixels(image, 176, 144);
    unsigned long before = allocator.requests();
    HOST_CHECK(f->DecompressFrame(instance, &call2.record) == 1);
    HOST_CHECK(allocator.requests() == before);
    HOST_CHECK(ImageShows(image, call2.record.row_bytes, second));
    HOST_CHECK(BlitsShow(instance, second));

    // An inter picture of skipped macroblocks repeats its reference.
    TestPicture repeat = second;
    repeat.type = kPictureInter;
    const std::vector<uint8_t> inter_frame = BuildTestFrame(repeat);
    HOST_CHECK(f->EmbeddedIsKeyFrame(instance, inter_frame.data(), inter_frame.size(), false) == 0);
    std::vector<uint8_t> image2;
    DecodeCall call3(WithPrefix(0xA7, inter_frame), false);
    call3.WantPixels(image2, 176, 144);
    HOST_CHECK(f->DecompressFrame(instance, &call3.record) == 1);
    HOST_CHECK(ImageShows(image2, call3.record.row_bytes, second));

    // Size change with pixels: the host's sizes do not match, so nothing
    // happens until it asks for the new size and supplies a buffer for it.
    const TestPicture small = TestPictureOfCode(kSize128x96, kPictureIntra, 1);
    std::vector<uint8_t> image3;
    DecodeCall call4(WithPrefix(0x20, BuildTestFrame(small)), false);
    call4.WantPixels(image3, 176, 144);
    HOST_CHECK(f->DecompressFrame(instance, &call4.record) == 0);
    HOST_CHECK(call4.width == 176 && call4.height == 144);
    HOST_CHECK(BlitsShow(instance, second));  // the current picture is kept
    DecodeCall ask(call4.bytes, false);
    HOST_CHECK(f->GetFrameDimensions(instance, &ask.record) == 1);
    HOST_CHECK(ask.width == 128 && ask.height == 96);
    DecodeCall call5(call4.bytes, false);
    call5.WantPixels(image3, ask.width, ask.height);
    HOST_CHECK(f->DecompressFrame(instance, &call5.record) == 1);
    HOST_CHECK(ImageShows(image3, call5.record.row_bytes, small));
    HOST_CHECK(BlitsShow(instance, small));
    HOST_CHECK(OutsideBlitsRefused(instance, small));
}

// The second instance decodes its own stream at 352 x 288.
void DecodeSecondStream(IVideoDecompressorInstance* instance) {
    const IVideoDecompressorInstanceFunctions* f = instance->functions;
    const TestPicture large = TestPictureOfCode(kSize352x288, kPictureIntra, 5);
    DecodeCall call(BuildTestFrame(large), true);
    HOST_CHECK(f->DecompressFrame(instance, &call.record) == 1);
    HOST_CHECK(call.width == 352 && call.height == 288 && !call.flag);
    HOST_CHECK(BlitsShow(instance, large));
}

int Run(const char* library_path) {
    void* library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
        return 1;
    }
    // Nothing is reachable under a plain name.
    HOST_CHECK(dlsym(library, "RegisterComponents") == nullptr);
    void* entry_symbol = dlsym(library, kRegisterComponentsSymbol);
    HOST_CHECK(entry_symbol != nullptr);
    if (entry_symbol == nullptr) {
        dlclose(library);
        return 1;
    }
    auto entry = reinterpret_cast<QVRegisterComponentsFunction>(entry_symbol);

    RecordingBroker registration;
    HOST_CHECK(entry(&registration.base) == 0);
    HOST_CHECK(registration.calls == 1 && registration.uid == kQuorvaneComponentUID);
    HOST_CHECK(registration.reserved_a == 0 && registration.reserved_b == 0);
    HOST_CHECK(registration.factory != nullptr);

    {
        CountingAllocator allocator;
        Owner owner;
        owner.owner.functions = &kOwnerTable;
        CFFrameworkObject framework{&owner.owner, allocator.get()};

        IGenericComponentFunctions* generic_functions = nullptr;
        IGenericComponent* generic = nullptr;
        HOST_CHECK(registration.factory(&framework, &generic_functions, &generic) == 0);
        HOST_CHECK(generic != nullptr && generic_functions == nullptr);
        if (generic != nullptr) {
            IVideoDecompressorComponent* component = AsVideoDecompressorComponent(generic);
            const IVideoDecompressorComponentFunctions* c = component->functions;
            HOST_CHECK(c->Retain(component) == 1);

            IVideoDecompressorInstance* a = c->CreateDecompressor(component, 0);
            IVideoDecompressorInstance* b = c->CreateDecompressor(component, 0);
            HOST_CHECK(a != nullptr && b != nullptr && a != b);
            if (a != nullptr && b != nullptr) {
                HOST_CHECK(a->functions->CodecSubType(a, 0) == kQuorvaneCodecSubType);
                HOST_CHECK(a->functions->CodecSubType(a, 1) == -1);
                HOST_CHECK(a->functions->FlushAfterSeek(a) == 0);
                HOST_CHECK(a->functions->reserved[0] == nullptr &&
                           a->functions->reserved[3] == nullptr);
                DecodeFirstStream(a, allocator);
                DecodeSecondStream(b);
                // The instances share nothing: a's picture is still its own.
                HOST_CHECK(BlitsShow(a, TestPictureOfCode(kSize128x96, kPictureIntra, 1)));
            }
            c->DestroyDecompressor(component, a);
            c->DestroyDecompressor(component, b);
            c->DestroyDecompressor(component, nullptr);
            HOST_CHECK(owner.released == 0);
            HOST_CHECK(c->Release(component) == 0);
            HOST_CHECK(owner.released == 1 && owner.uid == kQuorvaneComponentUID &&
                       owner.reserved == 0);
        }
        HOST_CHECK(allocator.live_blocks() == 0);
        HOST_CHECK(allocator.bad_deletes() == 0);
        std::printf("test host: %lu allocations, %zu blocks left, %zu bad deletes\n",
                    allocator.requests(), allocator.live_blocks(), allocator.bad_deletes());
    }
    HOST_CHECK(dlclose(library) == 0);
    std::printf("test host: %d checks, %d failed\n", g_checks, g_failures);
    return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s libplumeviddec_quorvane.so\n", argv[0]);
        return 2;
    }
    return Run(argv[1]);
}
