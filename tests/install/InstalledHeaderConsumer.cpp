// A host translation unit that sees nothing of the project but the installed
// header: it must compile on its own, layout checks included.
#include <quorvane/QuorvaneHostInterface.h>

namespace {

int Registered(IRegistrationBroker*, unsigned long uid, unsigned long, unsigned long,
               QVComponentFactory factory) {
    return uid == kQuorvaneComponentUID && factory != nullptr ? 0 : -1;
}

}  // namespace

int ConsumerUsesTheInterface(void* library_entry, IVideoDecompressorInstance* instance) {
    static const IRegistrationBrokerFunctions table = {nullptr, nullptr, Registered};
    IRegistrationBroker broker{&table};
    auto entry = reinterpret_cast<QVRegisterComponentsFunction>(library_entry);
    IVideoDecompressDataStruct record{};
    return entry(&broker) + instance->functions->DecompressFrame(instance, &record);
}
