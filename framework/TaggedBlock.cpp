/*
 * Puts the owning allocator's address in front of each block it hands out, so that a free needs
 * only the block pointer and finds the matching Delete through that address.
 */
#include "framework/TaggedBlock.h"

#include <cstring>
#include <limits>

void* AllocatorTaggedBlock(IAllocator* allocator, unsigned size, bool zeroed) {
    if (allocator == nullptr)
        return nullptr;
    // The header must not wrap the size type: a wrapped request would hand
    // out a block far smaller than asked for.
    if (size > std::numeric_limits<unsigned>::max() - kAllocHeaderSize)
        return nullptr;
    const IAllocatorFunctions* ops = allocator->functions;
    // On a 64-bit target a request for 100 bytes asks for 108, and the caller gets the address 8
    // bytes in.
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
    // Delete must get the address the allocator returned, which is the header's and not the
    // caller's.
    owner->functions->Delete(owner, header);
}
