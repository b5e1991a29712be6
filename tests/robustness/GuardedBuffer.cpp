/*
 * Maps whole data pages between two inaccessible ones and places bytes against the upper one;
 * callers check ok() before Place, which does not test base_ itself.
 */
#include "tests/robustness/GuardedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace qvtest {

GuardedBuffer::GuardedBuffer(size_t capacity) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages a capacity of 5000 gives 8192.
    data_bytes_ = (capacity + page_ - 1) / page_ * page_;
    void* map = mmap(nullptr, data_bytes_ + 2 * page_, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return;
    base_ = static_cast<unsigned char*>(map);
    if (mprotect(base_, page_, PROT_NONE) != 0 ||
        mprotect(base_ + page_ + data_bytes_, page_, PROT_NONE) != 0) {
        munmap(base_, data_bytes_ + 2 * page_);
        // A null base_ makes ok() false and keeps the destructor from unmapping again.
        base_ = nullptr;
    }
}

GuardedBuffer::~GuardedBuffer() {
    if (base_ != nullptr)
        munmap(base_, data_bytes_ + 2 * page_);
}

unsigned char* GuardedBuffer::Place(const uint8_t* bytes, size_t size) {
    unsigned char* start = base_ + page_ + data_bytes_ - size;
    // With size 0 the source may be null, which memcpy does not allow; the result then points at
    // the guard page itself.
    if (size != 0)
        std::memcpy(start, bytes, size);
    return start;
}

}  // namespace qvtest
