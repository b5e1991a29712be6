/*
 * Builds a heap-backed allocator from two separate blocks, the object and its operation table, and
 * frees both on teardown. The operations ignore their allocator argument and keep no state.
 */
#include "framework/CFAllocatorImpl.h"

#include "framework/CFAllocatorLinux.h"

void* CFAllocator_New(IAllocator*, unsigned long size) { return AllocateSysMem(size); }

void* CFAllocator_ZeroNew(IAllocator*, unsigned long size) {
    void* block = AllocateSysMem(size);
    if (block != nullptr)
        MemSet(block, 0, size);
    return block;
}

void CFAllocator_Delete(IAllocator*, void* block) { FreeSysMem(block); }

int CFAllocator_CreateComponentSingleton(IAllocator** out) {
    *out = nullptr;
    auto* ops = static_cast<IAllocatorFunctions*>(AllocateSysMem(sizeof(IAllocatorFunctions)));
    if (ops == nullptr)
        return -2;
    ops->New = CFAllocator_New;
    ops->ZeroNew = CFAllocator_ZeroNew;
    ops->Delete = CFAllocator_Delete;
    auto* allocator = static_cast<IAllocator*>(AllocateSysMem(sizeof(IAllocator)));
    if (allocator == nullptr) {
        // The table is not yet attached to an object, so it must be released here or it would
        // leak.
        FreeSysMem(ops);
        return -2;
    }
    allocator->functions = ops;
    *out = allocator;
    return 0;
}

int CFAllocator_FreeComponentSingleton(IAllocator* allocator) {
    if (allocator == nullptr)
        return -3;
    // The table goes first, because its pointer is read from the object.
    if (allocator->functions != nullptr)
        FreeSysMem(const_cast<IAllocatorFunctions*>(allocator->functions));
    FreeSysMem(allocator);
    return 0;
}
