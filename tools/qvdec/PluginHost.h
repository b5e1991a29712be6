// A minimal host: loads the plug-in library, registers it through a broker of
// its own, and gives it a framework object with the default allocator, from
// which it makes one component and one decompressor instance.
#pragma once

#include <string>

#include "plugin/QuorvaneHostInterface.h"

namespace qvdec {

class PluginHost {
public:
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Everything from dlopen to the instance; false with *error set.
    bool Start(const std::string& library, std::string* error);
    IVideoDecompressorInstance* instance() const { return instance_; }
    const IVideoDecompressorInstanceFunctions& table() const { return *instance_->functions; }

private:
    bool Load(const std::string& library, std::string* error);
    bool MakeComponent(std::string* error);
    void Stop();

    static int Register(IRegistrationBroker* broker, unsigned long uid, unsigned long reserved_a,
                        unsigned long reserved_b, QVComponentFactory factory);
    static int ComponentReleased(IFrameworkOwner* owner, unsigned long uid,
                                 unsigned long reserved);

    // The host objects the plug-in calls. The broker starts with its table
    // word so that the plug-in's pointer leads back to this host.
    struct Broker {
        IRegistrationBroker base;
        PluginHost* host;
    };

    void* library_ = nullptr;
    IAllocator* allocator_ = nullptr;
    IRegistrationBrokerFunctions broker_table_{};
    IFrameworkOwnerFunctions owner_table_{};
    Broker broker_{};
    IFrameworkOwner owner_{};
    CFFrameworkObject framework_{};
    QVComponentFactory factory_ = nullptr;
    IVideoDecompressorComponent* component_ = nullptr;
    IVideoDecompressorInstance* instance_ = nullptr;
};

}  // namespace qvdec
