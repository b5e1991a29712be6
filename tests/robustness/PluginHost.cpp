/*
 * Plays the host's side of the plug-in interface. The constructor fills in the broker, owner and
 * framework objects; CreateComponent obtains the factory through the broker and calls it with the
 * framework object. Instances come from that component and are kept in a list, so that they can be
 * destroyed before the component is released. The plug-in reports back through the static
 * callbacks, which find their state from the pointer they are given.
 */
#include "tests/robustness/PluginHost.h"

#include <algorithm>

namespace qvtest {

namespace {

// The table is static, so it outlives every host that points to it. It is filled on the first call
// only, and a different callback passed later would have no effect.
const IRegistrationBrokerFunctions* BrokerTable(int (*reg)(IRegistrationBroker*, unsigned long,
                                                           unsigned long, unsigned long,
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
    // DestroyInstance removes the entry from the list, which is what ends this loop.
    while (!instances_.empty())
        DestroyInstance(instances_.back());
    ReleaseComponent();
}

int PluginHost::Register(IRegistrationBroker* broker, unsigned long uid, unsigned long,
                         unsigned long, QVComponentFactory factory) {
    // Valid because base is the first member of Broker, so both share one address; it has to stay
    // first. Owner below relies on the same.
    auto* self = reinterpret_cast<Broker*>(broker);
    if (uid == kQuorvaneComponentUID)
        self->factory = factory;
    return 0;
}

int PluginHost::ComponentReleased(IFrameworkOwner* owner, unsigned long uid, unsigned long) {
    auto* self = reinterpret_cast<Owner*>(owner);
    ++self->released;
    // Once a wrong UID has been seen, the flag stays false.
    self->uid_ok = self->uid_ok && uid == kQuorvaneComponentUID;
    return 0;
}

int PluginHost::CreateComponent() {
    // The factory is kept, so a component made after ReleaseComponent needs no second
    // registration.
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
    IVideoDecompressorInstance* instance = component_->functions->CreateDecompressor(component_, 0);
    if (instance != nullptr)
        instances_.push_back(instance);
    return instance;
}

void PluginHost::DestroyInstance(IVideoDecompressorInstance* instance) {
    // Only instances still in the list are passed on, so destroying one twice, or one from another
    // host, does nothing.
    auto it = std::find(instances_.begin(), instances_.end(), instance);
    if (component_ == nullptr || it == instances_.end())
        return;
    instances_.erase(it);
    component_->functions->DestroyDecompressor(component_, instance);
}

void PluginHost::ReleaseComponent() {
    if (component_ == nullptr)
        return;
    // Instances go first, because DestroyDecompressor is called through the component.
    while (!instances_.empty())
        DestroyInstance(instances_.back());
    IVideoDecompressorComponent* component = component_;
    // Cleared before the release so that the destructor, or a repeated call, finds nothing left to
    // release.
    component_ = nullptr;
    component->functions->Release(component);
}

}  // namespace qvtest
