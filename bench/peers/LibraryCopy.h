// A private copy of a shared library, loaded into a link-map namespace of its
// own (dlmopen), so that its process-wide state is its own: the peers choose
// their SIMD level once per process (libmpeg2 at its first mpeg2_accel,
// libjpeg-turbo from the environment at its first call), and two copies let
// one process run both levels side by side.
#pragma once

#include <string>

class LibraryCopy {
public:
    LibraryCopy() = default;
    ~LibraryCopy();
    LibraryCopy(const LibraryCopy&) = delete;
    LibraryCopy& operator=(const LibraryCopy&) = delete;

    // Loads `soname` into a new namespace; false with error() on failure.
    bool Load(const char* soname);
    // The symbol `name` as a pointer of type T, or null (error() says why).
    template <typename T>
    T Symbol(const char* name) {
        return reinterpret_cast<T>(RawSymbol(name));
    }
    const std::string& error() const { return error_; }

private:
    void* RawSymbol(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};
