/*
 * Registers a video-decompressor component with a host broker and carries the host's plain
 * function calls over to C++ objects. The broker receives a factory; the factory builds a
 * reference-counted component, the component builds instances, and each instance owns one decoder
 * adapter. Components and instances hold their own function table and hand out the address of an
 * interface word pointing to it, so a call arrives with that word and is converted back to the
 * object. The framework object supplies the allocator for all of them and must outlive them. The
 * host retains a component before use and destroys its instances before the last release.
 */
#include "plugin/plumeviddec_quorvane.h"

#include "framework/TaggedBlock.h"

namespace {

// The factory's failure result; callers in this code test Initialize for any value below 0, not
// for this one.
constexpr int kComponentFailed = -2;

// The interface word is the first member of its standard-layout record, so
// the two share an address.
template <typename Record, typename Interface>
Record* RecordOf(Interface* interface) {
    return reinterpret_cast<Record*>(interface);
}

// The downcast is unchecked: it holds because CreateDecompressor builds no other instance type.
// The result is null for a null instance or when Initialize got no memory for the adapter.
QuorvaneVideoDecompressor* AdapterOf(IVideoDecompressorInstance* instance) {
    VideoDecompressorInstanceBase* base = VideoDecompressorInstanceBase::FromInterface(instance);
    if (base == nullptr)
        return nullptr;
    return static_cast<VideoDecompressorInstanceQuorvane*>(base)->decompressor;
}

// Passes a host entry's arguments on to the instance's adapter; an instance
// without one answers 0.
template <typename... Params, typename... Args>
int ToAdapter(IVideoDecompressorInstance* instance,
              int (QuorvaneVideoDecompressor::*entry)(Params...), Args... args) {
    // Params and Args are deduced separately, so an argument may convert to the adapter's
    // parameter type. The call through a member pointer still dispatches virtually.
    QuorvaneVideoDecompressor* adapter = AdapterOf(instance);
    return adapter != nullptr ? (adapter->*entry)(args...) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Component.

VideoDecompressorComponentBase::VideoDecompressorComponentBase() {
    // The creator holds no reference: the first Retain returns 1.
    ref_count = 0;
    framework = nullptr;
}

VideoDecompressorComponentBase::~VideoDecompressorComponentBase() = default;

VideoDecompressorComponentBase* VideoDecompressorComponentBase::FromInterface(
    IVideoDecompressorComponent* component) {
    if (component == nullptr)
        return nullptr;
    // Two steps are needed: the interface address is first read as the record's address, then
    // static_cast applies whatever offset the record has inside the full object. One
    // reinterpret_cast to the class would skip that offset.
    return static_cast<VideoDecompressorComponentBase*>(
        RecordOf<VideoDecompressorComponentRecord>(component));
}

int VideoDecompressorComponentBase::Retain(IVideoDecompressorComponent* component) {
    VideoDecompressorComponentBase* self = FromInterface(component);
    if (self == nullptr)
        return 0;
    return ++self->ref_count;
}

int VideoDecompressorComponentBase::Release(IVideoDecompressorComponent* component) {
    VideoDecompressorComponentBase* self = FromInterface(component);
    if (self == nullptr)
        return 0;
    // Only an exact 0 frees the component. Two Retains and two Releases return 1, 2, 1, 0 and free
    // it on the last; a Release on a fresh component gives -1 and frees nothing.
    int count = --self->ref_count;
    if (count != 0)
        return count;
    // The framework pointer is read here, so the framework object must still exist at the last
    // Release, even when it has no owner.
    IFrameworkOwner* owner = self->framework->owner;
    if (owner != nullptr)
        owner->functions->ComponentReleased(owner, self->GetUID(), 0);
    // Deletion comes after the owner's call because GetUID needs the live object; self must not be
    // touched from here on.
    delete self;
    return 0;
}

VideoDecompressorComponentQuorvane::VideoDecompressorComponentQuorvane() = default;

VideoDecompressorComponentQuorvane::~VideoDecompressorComponentQuorvane() = default;

int VideoDecompressorComponentQuorvane::Initialize(CFFrameworkObject* framework_) {
    framework = framework_;
    functions.Retain = Retain;
    functions.Release = Release;
    functions.CreateDecompressor = CreateDecompressor;
    functions.DestroyDecompressor = DestroyDecompressor;
    // The table lives inside this object, so the interface word is valid only at this address. A
    // bytewise copy would still point to the first object's table.
    interface.functions = &functions;
    return 0;
}

unsigned long VideoDecompressorComponentQuorvane::GetUID() const { return kQuorvaneComponentUID; }

int VideoDecompressorComponentQuorvane::CreateComponentInstance(
    CFFrameworkObject* framework, IGenericComponentFunctions** generic_functions,
    IGenericComponent** out) {
    *out = nullptr;
    // The host's pointer is dereferenced, so it must itself be non-null even though what it points
    // to must be null. *out is already null by now, so each failure below leaves it so.
    if (*generic_functions != nullptr)
        return kComponentFailed;
    auto* component = new (framework->allocator) VideoDecompressorComponentQuorvane();
    if (component == nullptr)
        return kComponentFailed;
    VideoDecompressorComponentBase* base = component;
    if (base->Initialize(framework) < 0) {
        delete base;
        return kComponentFailed;
    }
    *out = reinterpret_cast<IGenericComponent*>(component->Interface());
    return 0;
}

IVideoDecompressorInstance* VideoDecompressorComponentQuorvane::CreateDecompressor(
    IVideoDecompressorComponent* component, unsigned long) {
    VideoDecompressorComponentBase* self = FromInterface(component);
    if (self == nullptr)
        return nullptr;
    // The instance takes its memory from the same allocator as its component.
    auto* instance = new (self->framework->allocator) VideoDecompressorInstanceQuorvane();
    if (instance == nullptr)
        return nullptr;
    VideoDecompressorInstanceBase* base = instance;
    if (base->Initialize(self) < 0) {
        // A failed Initialize leaves decompressor null, so the destructor run here has no adapter
        // to free.
        delete base;
        return nullptr;
    }
    return instance->Interface();
}

void VideoDecompressorComponentQuorvane::DestroyDecompressor(IVideoDecompressorComponent*,
                                                             IVideoDecompressorInstance* instance) {
    // A null instance converts to null, and deleting null does nothing. The component argument
    // plays no part.
    delete VideoDecompressorInstanceBase::FromInterface(instance);
}

// ---------------------------------------------------------------------------
// Instance.

VideoDecompressorInstanceBase::~VideoDecompressorInstanceBase() = default;

VideoDecompressorInstanceBase* VideoDecompressorInstanceBase::FromInterface(
    IVideoDecompressorInstance* instance) {
    if (instance == nullptr)
        return nullptr;
    return static_cast<VideoDecompressorInstanceBase*>(
        RecordOf<VideoDecompressorInstanceRecord>(instance));
}

VideoDecompressorInstanceQuorvane::VideoDecompressorInstanceQuorvane() : decompressor(nullptr) {
    component = nullptr;
}

int VideoDecompressorInstanceQuorvane::Initialize(VideoDecompressorComponentBase* component_) {
    // The reserved entries after the nine stay as the zero-filled object
    // left them.
    functions.CodecSubType = CodecSubType;
    functions.EmbeddedIsKeyFrame = EmbeddedIsKeyFrame;
    functions.DecompressFrame = DecompressFrame;
    functions.BlitTo32 = BlitTo32;
    functions.BlitTo32Single = BlitTo32Single;
    functions.BlitTo16 = BlitTo16;
    functions.BlitTo16Single = BlitTo16Single;
    functions.FlushAfterSeek = FlushAfterSeek;
    functions.GetFrameDimensions = GetFrameDimensions;
    // A plain pointer that does not raise the component's count, which is why the component must
    // outlive its instances.
    component = component_;
    interface.functions = &functions;

    IAllocator* allocator = component->framework->allocator;
    void* memory = IAllocator_Malloc(allocator, sizeof(QuorvaneVideoDecompressor));
    if (memory == nullptr) {
        decompressor = nullptr;
        return -2;
    }
    // The adapter's constructor reports no failure: if its first context cannot be opened, the
    // instance is still created and returns 0 here, and a later DecompressFrame opens one.
    decompressor = new (memory) QuorvaneVideoDecompressor(allocator);
    return 0;
}

VideoDecompressorInstanceQuorvane::~VideoDecompressorInstanceQuorvane() {
    if (decompressor == nullptr)
        return;
    // Placement new built the adapter, so its destructor is called by hand, and before the memory
    // goes back to the allocator.
    decompressor->~QuorvaneVideoDecompressor();
    IAllocator_Free(decompressor);
}

int VideoDecompressorInstanceQuorvane::CodecSubType(IVideoDecompressorInstance* instance,
                                                    unsigned long index) {
    // A null instance gives 0, which differs from both the subtype 2 and the -1 for other indexes.
    return ToAdapter(instance, &QuorvaneVideoDecompressor::CodecSubType, index);
}

int VideoDecompressorInstanceQuorvane::EmbeddedIsKeyFrame(IVideoDecompressorInstance* instance,
                                                          const unsigned char* data,
                                                          unsigned long size, bool flag) {
    return ToAdapter(instance, &QuorvaneVideoDecompressor::EmbeddedIsKeyFrame, data, size, flag);
}

int VideoDecompressorInstanceQuorvane::DecompressFrame(IVideoDecompressorInstance* instance,
                                                       IVideoDecompressDataStruct* record) {
    // The adapter works on the host's own record, so its step past the prefix byte stays visible
    // there; data and data_size must be set again before the record is reused.
    return ToAdapter(instance, &QuorvaneVideoDecompressor::DecompressFrame, record);
}

int VideoDecompressorInstanceQuorvane::BlitTo32(IVideoDecompressorInstance* instance,
                                                IVideoBlitTo32Struct* record) {
    return ToAdapter(instance, &QuorvaneVideoDecompressor::BlitTo32, record);
}

int VideoDecompressorInstanceQuorvane::BlitTo32Single(IVideoDecompressorInstance* instance,
                                                      IVideoBlitTo32SingleStruct* record) {
    return ToAdapter(instance, &QuorvaneVideoDecompressor::BlitTo32Single, record);
}

int VideoDecompressorInstanceQuorvane::BlitTo16(IVideoDecompressorInstance* instance,
                                                IVideoBlitTo16Struct* record) {
    return ToAdapter(instance, &QuorvaneVideoDecompressor::BlitTo16, record);
}

int VideoDecompressorInstanceQuorvane::BlitTo16Single(IVideoDecompressorInstance* instance,
                                                      IVideoBlitTo16SingleStruct* record) {
    return ToAdapter(instance, &QuorvaneVideoDecompressor::BlitTo16Single, record);
}

// Answered here without reaching the adapter (whose own answer is 1): a
// seek needs nothing from the decoder.
int VideoDecompressorInstanceQuorvane::FlushAfterSeek(IVideoDecompressorInstance*) { return 0; }

int VideoDecompressorInstanceQuorvane::GetFrameDimensions(IVideoDecompressorInstance* instance,
                                                          IVideoDecompressDataStruct* record) {
    return ToAdapter(instance, &QuorvaneVideoDecompressor::GetFrameDimensions, record);
}

// ---------------------------------------------------------------------------
// Entry.

QV_PLUGIN_EXPORT int RegisterComponents(IRegistrationBroker* broker) {
    // Nothing is created yet: a component exists only once the factory is called. The broker and
    // its table must be non-null.
    return broker->functions->Register(broker, kQuorvaneComponentUID, 0, 0,
                                       VideoDecompressorComponentQuorvane::CreateComponentInstance);
}
