// A host in miniature, built against an installed Quorvane only: it loads the
// plug-in from the path its build found, registers the component, opens one
// instance with an allocator of its own, asks a frame's size, and tears all
// down again, checking each answer on the way.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <quorvane/QuorvaneHostInterface.h>

namespace {

void* New(IAllocator*, unsigned long size) { return std::malloc(size); }
void* ZeroNew(IAllocator*, unsigned long size) { return std::calloc(1, size); }
void Delete(IAllocator*, void* block) { std::free(block); }

QVComponentFactory registered_factory = nullptr;
unsigned long registered_uid = 0;
int released = 0;

int Register(IRegistrationBroker*, unsigned long uid, unsigned long, unsigned long,
             QVComponentFactory factory) {
    registered_uid = uid;
    registered_factory = factory;
    return 0;
}

int ComponentReleased(IFrameworkOwner*, unsigned long, unsigned long) {
    ++released;
    return 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "consumer: %s\n", what);
    return 1;
}

// The frame's prefix byte, then a picture header of 176 x 144.
unsigned char frame[] = {0x10, 0x00, 0x00, 0x80, 0x01, 0x85, 0x00};

int Decode(IVideoDecompressorComponent* component) {
    IVideoDecompressorInstance* instance =
        component->functions->CreateDecompressor(component, 0);
    if (instance == nullptr)
        return Fail("no instance");
    uint32_t width = 0, height = 0;
    bool flag = false;
    IVideoDecompressDataStruct record{};
    record.data = frame;
    record.data_size = sizeof frame;
    record.width_ptr = &width;
    record.height_ptr = &height;
    record.flag_ptr = &flag;
    int subtype = instance->functions->CodecSubType(instance, 0);
    int sized = instance->functions->GetFrameDimensions(instance, &record);
    component->functions->DestroyDecompressor(component, instance);
    if (subtype != kQuorvaneCodecSubType || sized != 1 || width != 176 || height != 144)
        return Fail("unexpected answers from the instance");
    std::printf("consumer: %s: component %lu, frame %ux%u\n", QUORVANE_PLUGIN, registered_uid,
                width, height);
    return 0;
}

}  // namespace

int main() {
    void* library = dlopen(QUORVANE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return Fail(dlerror());
    auto entry =
        reinterpret_cast<QVRegisterComponentsFunction>(dlsym(library, kRegisterComponentsSymbol));
    if (entry == nullptr)
        return Fail("no entry");
    static const IRegistrationBrokerFunctions broker_table = {nullptr, nullptr, Register};
    IRegistrationBroker broker{&broker_table};
    if (entry(&broker) != 0 || registered_uid != kQuorvaneComponentUID)
        return Fail("no registration");

    static const IAllocatorFunctions allocator_table = {New, ZeroNew, Delete};
    IAllocator allocator{&allocator_table};
    static const IFrameworkOwnerFunctions owner_table = {nullptr, nullptr, nullptr,
                                                         ComponentReleased};
    IFrameworkOwner owner{&owner_table};
    CFFrameworkObject framework{&owner, &allocator};
    IGenericComponentFunctions* generic = nullptr;
    IGenericComponent* made = nullptr;
    if (registered_factory(&framework, &generic, &made) != 0 || made == nullptr)
        return Fail("no component");
    IVideoDecompressorComponent* component = AsVideoDecompressorComponent(made);
    // A component's count starts at 0: the host retains it first.
    component->functions->Retain(component);
    int result = Decode(component);
    if (component->functions->Release(component) != 0 || released != 1)
        return Fail("the component was not released");
    dlclose(library);
    return result;
}
