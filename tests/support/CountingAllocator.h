// An IAllocator for tests: counts live blocks and bytes, checks that every
// Delete gets a block it handed out, records the size of every request, and
// can be told to fail the k-th allocation.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "framework/IAllocator.h"

class CountingAllocator {
public:
    CountingAllocator();
    ~CountingAllocator();
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;

    IAllocator* get() { return &iface_.base; }

    // Allocation number k (1-based, counted from now) returns null; 0 never.
    void FailAt(unsigned long k) { fail_at_ = k; requests_ = 0; }
    unsigned long requests() const { return requests_; }

    size_t live_blocks() const { return live_.size(); }
    size_t live_bytes() const;
    // Deletes of blocks this allocator never made (or already released).
    size_t bad_deletes() const { return bad_deletes_; }
    // Sizes passed to New / ZeroNew, in order.
    const std::vector<unsigned long>& sizes() const { return sizes_; }
    void ClearSizes() { sizes_.clear(); }
    bool Owns(const void* block) const { return live_.count(block) != 0; }

private:
    struct Iface {
        IAllocator base;
        CountingAllocator* self;
    };
    static void* New(IAllocator* a, unsigned long size);
    static void* ZeroNew(IAllocator* a, unsigned long size);
    static void Delete(IAllocator* a, void* block);
    void* Allocate(unsigned long size, bool zero);

    Iface iface_;
    IAllocatorFunctions ops_;
    std::map<const void*, unsigned long> live_;
    std::vector<unsigned long> sizes_;
    unsigned long fail_at_ = 0;
    unsigned long requests_ = 0;
    size_t bad_deletes_ = 0;
};
