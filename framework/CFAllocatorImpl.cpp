#include "framework/CFAllocatorImpl.h"

#include <cstring>
#include <limits>

#include "framework/CFAllocatorLinux.h"

void* AllocatorTaggedBlock(IAllocator* allocator, unsigned size, bool zeroed) {
    if (allocator == nullptr)
        return nullptr;
    // The header must not wrap the size type: a wrapped request would hand
    // out a block far smaller than asked for.
    if (size > std::numeric_limits<unsigned>::max() - kAllocHeaderSize)
        return nullptr;
    const IAllocatorFunctions* ops = allocator->functions;
    unsigned long total = static_cast<unsigned long>(size) + kAllocHeaderSize;
    void* block = zeroed ? ops->ZeroNew(allocator, total) : ops->New(allocator, total);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &allocator, sizeof allocator);
    return static_cast<unsigned char*>(block) + kAllocHeaderSize;
}

void* IAllocator_Malloc(IAllocator* allocator, unsigned size) {
    return AllocatorTaggedBlock(allocator, size, false);
}

void IAllocator_Free(void* block) {
    if (block == nullptr)
        return;
    unsigned char* header = static_cast<unsigned char*>(block) - kAllocHeaderSize;
    IAllocator* owner;
    std::memcpy(&owner, header, sizeof owner);
    owner->functions->Delete(owner, header);
}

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
    if (allocator->functions != nullptr)
        FreeSysMem(const_cast<IAllocatorFunctions*>(allocator->functions));
    FreeSysMem(allocator);
    return 0;
}
