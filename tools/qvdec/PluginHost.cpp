/*
 * Brings a plug-in from a library file to one decompressor instance and takes it down again. Start
 * gets the allocator, then Load opens the library and calls its entry, which hands a factory back
 * through Register; MakeComponent calls that factory and keeps the component and its instance. A
 * step that fails returns at once without undoing the earlier ones: what was made stays in the
 * members until Stop, run by the destructor, releases it.
 */
#include "tools/qvdec/PluginHost.h"

#include <dlfcn.h>

#include "framework/CFAllocatorImpl.h"

namespace qvdec {

int PluginHost::Register(IRegistrationBroker* broker, unsigned long uid, unsigned long,
                         unsigned long, QVComponentFactory factory) {
    PluginHost* host = reinterpret_cast<Broker*>(broker)->host;
    // A refused registration leaves factory_ as it was, which Load checks once the entry returns.
    if (uid != kQuorvaneComponentUID || factory == nullptr)
        return -1;
    host->factory_ = factory;
    return 0;
}

// qvdec keeps no list of components, so a released one leaves nothing to
// forget.
int PluginHost::ComponentReleased(IFrameworkOwner*, unsigned long, unsigned long) { return 0; }

PluginHost::~PluginHost() { Stop(); }

bool PluginHost::Start(const std::string& library, std::string* error) {
    if (CFAllocator_CreateComponentSingleton(&allocator_) != 0) {
        *error = "cannot create the default allocator";
        return false;
    }
    return Load(library, error) && MakeComponent(error);
}

bool PluginHost::Load(const std::string& library, std::string* error) {
    // RTLD_NOW resolves the library's functions here, so a missing one fails the load instead of a
    // later call; RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    library_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* why = dlerror();
        *error = "cannot load the plug-in '" + library + "': " + (why ? why : "unknown reason");
        return false;
    }
    auto entry = reinterpret_cast<QVRegisterComponentsFunction>(
        dlsym(library_, kRegisterComponentsSymbol));
    if (entry == nullptr) {
        *error = "'" + library + "' has no RegisterComponents entry";
        return false;
    }
    broker_table_.Register = Register;
    broker_ = {{&broker_table_}, this};
    int result = entry(&broker_.base);
    // The entry can return 0 without having registered a matching factory, so both are checked.
    if (result != 0 || factory_ == nullptr) {
        *error = "the plug-in registered no video decompressor (result " +
                 std::to_string(result) + ")";
        return false;
    }
    return true;
}

bool PluginHost::MakeComponent(std::string* error) {
    owner_table_.ComponentReleased = ComponentReleased;
    owner_ = {&owner_table_};
    // The framework object points at members of this host, which is one reason the host cannot be
    // copied.
    framework_ = {&owner_, allocator_};
    IGenericComponentFunctions* generic_functions = nullptr;
    IGenericComponent* generic = nullptr;
    int result = factory_(&framework_, &generic_functions, &generic);
    if (result != 0 || generic == nullptr) {
        *error = "the plug-in's factory failed (result " + std::to_string(result) + ")";
        return false;
    }
    component_ = AsVideoDecompressorComponent(generic);
    // This is the reference that Stop gives back with Release.
    component_->functions->Retain(component_);
    instance_ = component_->functions->CreateDecompressor(component_, 0);
    if (instance_ == nullptr) {
        *error = "the plug-in could not create a decompressor instance";
        return false;
    }
    return true;
}

// Instances first: they hold no reference on the component, whose last
// Release frees it. The library is unloaded only when nothing of it is left.
void PluginHost::Stop() {
    if (component_ != nullptr) {
        if (instance_ != nullptr)
            component_->functions->DestroyDecompressor(component_, instance_);
        component_->functions->Release(component_);
    }
    instance_ = nullptr;
    component_ = nullptr;
    if (library_ != nullptr)
        dlclose(library_);
    library_ = nullptr;
    // The allocator goes last because the component was given it through framework_ and may need
    // it while being released.
    if (allocator_ != nullptr)
        CFAllocator_FreeComponentSingleton(allocator_);
    allocator_ = nullptr;
}

}  // namespace qvdec
