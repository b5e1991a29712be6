#include "bench/peers/LibraryCopy.h"

#include <dlfcn.h>

LibraryCopy::~LibraryCopy() {
    // The namespaces stay loaded: unloading a namespace that holds a C
    // library copy is not supported everywhere, and the process ends soon.
}

bool LibraryCopy::Load(const char* soname) {
    handle_ = dlmopen(LM_ID_NEWLM, soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = reason != nullptr ? reason : soname;
    }
    return handle_ != nullptr;
}

void* LibraryCopy::RawSymbol(const char* name) {
    void* symbol = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    if (symbol == nullptr)
        error_ = std::string("missing symbol ") + name;
    return symbol;
}
