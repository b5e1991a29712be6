/*
 * Serves a C-style allocator function table from a C++ object, with malloc behind it. Each static
 * entry casts its IAllocator pointer back to the enclosing Iface, which needs base to stay the
 * first member, and reaches the object through self. Blocks handed out are kept in live_ with
 * their sizes; deletes, totals and the final clean-up go by that map.
 */
#include "tests/support/CountingAllocator.h"

#include <cstdlib>
#include <cstring>

CountingAllocator::CountingAllocator() {
    ops_.New = New;
    ops_.ZeroNew = ZeroNew;
    ops_.Delete = Delete;
    iface_.base.functions = &ops_;
    iface_.self = this;
}

CountingAllocator::~CountingAllocator() {
    for (auto& block : live_)
        std::free(const_cast<void*>(block.first));
}

size_t CountingAllocator::live_bytes() const {
    size_t total = 0;
    for (auto& block : live_)
        total += block.second;
    return total;
}

void* CountingAllocator::Allocate(unsigned long size, bool zero) {
    sizes_.push_back(size);
    ++requests_;
    // A request made to fail has already been counted and its size recorded.
    if (fail_at_ != 0 && requests_ == fail_at_)
        return nullptr;
    // Never zero-filled unless asked, so that code relying on fresh memory
    // being zero shows up.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    if (zero)
        std::memset(block, 0, size);
    else
        std::memset(block, 0xA5, size);
    live_[block] = size;
    return block;
}

void* CountingAllocator::New(IAllocator* a, unsigned long size) {
    return reinterpret_cast<Iface*>(a)->self->Allocate(size, false);
}

void* CountingAllocator::ZeroNew(IAllocator* a, unsigned long size) {
    return reinterpret_cast<Iface*>(a)->self->Allocate(size, true);
}

void CountingAllocator::Delete(IAllocator* a, void* block) {
    CountingAllocator* self = reinterpret_cast<Iface*>(a)->self;
    // Looked up before freeing, so an unknown or already released pointer, or null, is only
    // counted and never reaches free.
    auto it = self->live_.find(block);
    if (it == self->live_.end()) {
        ++self->bad_deletes_;
        return;
    }
    self->live_.erase(it);
    std::free(block);
}
