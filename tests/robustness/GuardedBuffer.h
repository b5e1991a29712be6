// Memory whose end is followed by an inaccessible page: bytes placed with
// Place() end right before it, so a read one byte past them faults.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvtest {

class GuardedBuffer {
public:
    // Room for up to `capacity` bytes, with PROT_NONE pages on both sides.
    explicit GuardedBuffer(size_t capacity);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool ok() const { return base_ != nullptr; }
    // Copies `size` (<= capacity) bytes so that the last one is the last
    // accessible byte; returns where they start.
    unsigned char* Place(const uint8_t* bytes, size_t size);

private:
    unsigned char* base_ = nullptr;
    size_t page_ = 0;
    size_t data_bytes_ = 0;  // whole pages between the two guards
};

}  // namespace qvtest
