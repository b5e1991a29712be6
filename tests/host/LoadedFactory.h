// The first steps of every host program here: the built library loaded with
// dlopen, its one entry resolved by its mangled name, and the factory it
// registers through a broker of the program's own.
#pragma once

#include <dlfcn.h>

#include <cstdio>

#include "plugin/QuorvaneHostInterface.h"

namespace qvtest {

class LoadedFactory {
public:
    // Prints why to standard error and leaves factory() null on failure.
    explicit LoadedFactory(const char* path) {
        library_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
            return;
        }
        auto entry = reinterpret_cast<QVRegisterComponentsFunction>(
            dlsym(library_, kRegisterComponentsSymbol));
        Broker broker;
        if (entry == nullptr || entry(&broker.base) != 0 || broker.factory == nullptr) {
            std::fprintf(stderr, "%s registered no factory\n", path);
            return;
        }
        factory_ = broker.factory;
    }
    LoadedFactory(const LoadedFactory&) = delete;
    LoadedFactory& operator=(const LoadedFactory&) = delete;
    // Unloads the library; false when dlclose refuses. Nothing made by the
    // factory may be left.
    bool Unload() {
        factory_ = nullptr;
        void* library = library_;
        library_ = nullptr;
        return library == nullptr || dlclose(library) == 0;
    }
    ~LoadedFactory() { Unload(); }

    QVComponentFactory factory() const { return factory_; }

private:
    struct Broker {
        IRegistrationBroker base{&kTable};
        QVComponentFactory factory = nullptr;
    };
    static int Register(IRegistrationBroker* broker, unsigned long, unsigned long, unsigned long,
                        QVComponentFactory factory) {
        reinterpret_cast<Broker*>(broker)->factory = factory;
        return 0;
    }
    static constexpr IRegistrationBrokerFunctions kTable = {nullptr, nullptr, Register};

    void* library_ = nullptr;
    QVComponentFactory factory_ = nullptr;
};

}  // namespace qvtest
