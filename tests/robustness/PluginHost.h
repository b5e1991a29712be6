// A host for the plug-in linked into the same program: it registers through
// a broker of its own, makes a component with a framework object whose
// allocator is the caller's, and hands out instances. Everything the tests
// and the plug-in fuzzer do to the plug-in then goes through the function
// tables the plug-in filled in, as a host's calls do.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/QuorvaneHostInterface.h"

namespace qvtest {

class PluginHost {
public:
    explicit PluginHost(IAllocator* allocator);
    // Destroys the instances still alive and drops the component's last
    // reference, in the order a host must.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Registers and calls the factory, then takes the host's reference on
    // the new component: the factory's result (0 or -2), or -1 when the
    // library registered no factory.
    int CreateComponent();
    // Null when the component refuses (or there is none).
    IVideoDecompressorInstance* CreateInstance();
    void DestroyInstance(IVideoDecompressorInstance* instance);
    // The host's one reference; the owner hears of the release.
    void ReleaseComponent();

    IVideoDecompressorComponent* component() const { return component_; }
    // ComponentReleased calls received, and whether each named UID 770.
    int released_calls() const { return owner_.released; }
    bool released_with_uid() const { return owner_.uid_ok; }

private:
    struct Broker {
        IRegistrationBroker base;
        QVComponentFactory factory = nullptr;
    };
    struct Owner {
        IFrameworkOwner base;
        int released = 0;
        bool uid_ok = true;
    };
    static int Register(IRegistrationBroker* broker, unsigned long uid, unsigned long reserved_a,
                        unsigned long reserved_b, QVComponentFactory factory);
    static int ComponentReleased(IFrameworkOwner* owner, unsigned long uid, unsigned long reserved);

    Broker broker_;
    Owner owner_;
    CFFrameworkObject framework_;
    IVideoDecompressorComponent* component_ = nullptr;
    std::vector<IVideoDecompressorInstance*> instances_;
};

}  // namespace qvtest
