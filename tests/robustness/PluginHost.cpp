#include "tests/robustness/PluginHost.h"

#include <algorithm>

namespace qvtest {

namespace {

const IRegistrationBrokerFunctions* BrokerTable(
    int (*reg)(IRegistrationBroker*, unsigned long, unsigned long, unsigned long,
               QVComponentFactory)) {
    static const IRegistrationBrokerFunctions table = {nullptr, nullptr, reg};
    return &table;
}

const IFrameworkOwnerFunctions* OwnerTable(int (*released)(IFrameworkOwner*, unsigned long,
                                                           unsigned long)) {
    static const IFrameworkOwnerFunctions table = {nullptr, nullptr, nullptr, released};
    return &table;
}

}  // namespace

PluginHost::PluginHost(IAllocator* allocator) {
    broker_.base.functions = BrokerTable(&PluginHost::Register);
    owner_.base.functions = OwnerTable(&PluginHost::ComponentReleased);
    framework_.owner = &owner_.base;
    framework_.allocator = allocator;
}

PluginHost::~PluginHost() {
    while (!instances_.empty())
        DestroyInstance(instances_.back());
    ReleaseComponent();
}

int PluginHost::Register(IRegistrationBroker* broker, unsigned long uid, unsigned long,
                         unsigned long, QVComponentFactory factory) {
    auto* self = reinterpret_cast<Broker*>(broker);
    if (uid == kQuorvaneComponentUID)
        self->factory = factory;
    return 0;
}

int PluginHost::ComponentReleased(IFrameworkOwner* owner, unsigned long uid, unsigned long) {
    auto* self = reinterpret_cast<Owner*>(owner);
    ++self->released;
    self->uid_ok = self->uid_ok && uid == kQuorvaneComponentUID;
    return 0;
}

int PluginHost::CreateComponent() {
    if (broker_.factory == nullptr)
        RegisterComponents(&broker_.base);
    if (broker_.factory == nullptr)
        return -1;
    IGenericComponentFunctions* generic_functions = nullptr;
    IGenericComponent* generic = nullptr;
    int result = broker_.factory(&framework_, &generic_functions, &generic);
    if (result == 0 && generic != nullptr) {
        // A new component holds no reference: the host takes its own.
        component_ = AsVideoDecompressorComponent(generic);
        component_->functions->Retain(component_);
    }
    return result;
}

IVideoDecompressorInstance* PluginHost::CreateInstance() {
    if (component_ == nullptr)
        return nullptr;
    IVideoDecompressorInstance* instance =
        component_->functions->CreateDecompressor(component_, 0);
    if (instance != nullptr)
        instances_.push_back(instance);
    return instance;
}

void PluginHost::DestroyInstance(IVideoDecompressorInstance* instance) {
    auto it = std::find(instances_.begin(), instances_.end(), instance);
    if (component_ == nullptr || it == instances_.end())
        return;
    instances_.erase(it);
    component_->functions->DestroyDecompressor(component_, instance);
}

void PluginHost::ReleaseComponent() {
    if (component_ == nullptr)
        return;
    while (!instances_.empty())
        DestroyInstance(instances_.back());
    IVideoDecompressorComponent* component = component_;
    component_ = nullptr;
    component->functions->Release(component);
}

HostDecode DecodeThroughHost(IVideoDecompressorInstance* instance,
                             const std::vector<uint8_t>& frame) {
    HostDecode out;
    std::vector<uint8_t> bytes = frame;
    bool flag = true;
    IVideoDecompressDataStruct record{};
    record.data = bytes.data();
    record.data_size = static_cast<uint32_t>(bytes.size());
    record.embedded = true;
    record.height_ptr = &out.height;
    record.width_ptr = &out.width;
    record.flag_ptr = &flag;
    out.result = instance->functions->DecompressFrame(instance, &record);
    return out;
}

std::vector<uint32_t> BlitPicture(IVideoDecompressorInstance* instance, uint32_t width,
                                  uint32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        IVideoBlitTo32Struct run{0, static_cast<int32_t>(y), static_cast<int32_t>(width),
                                 pixels.data() + static_cast<size_t>(y) * width};
        if (instance->functions->BlitTo32(instance, &run) != 1)
            return {};
    }
    return pixels;
}

}  // namespace qvtest
