// The host's allocator interface and header-tagged blocks built on it.
//
// Every byte the plug-in uses comes from an IAllocator handed over by the
// host. A header-tagged block starts with one pointer-sized word holding the
// allocator that made it, so it can be released without naming the allocator.
#pragma once

#include <cstddef>

struct IAllocator;

// The allocator's operation table, in slot order.
struct IAllocatorFunctions {
    void* (*New)(IAllocator* self, unsigned long size);
    void* (*ZeroNew)(IAllocator* self, unsigned long size);
    void (*Delete)(IAllocator* self, void* block);
};

// An allocator object: its first word points to its operation table.
struct IAllocator {
    const IAllocatorFunctions* functions;
};

// Size of the hidden header in front of every header-tagged block: one word
// holding the IAllocator*. 4 bytes on the 32-bit target.
constexpr unsigned kAllocHeaderSize = sizeof(void*);

// Header-tagged block of `size` bytes from allocator->New, or null (also for
// a null allocator, or a size whose header would not fit the size type).
void* IAllocator_Malloc(IAllocator* allocator, unsigned size);

// Releases a header-tagged block to the allocator recorded in its header;
// null is ignored.
void IAllocator_Free(void* block);

// Shared by IAllocator_Malloc and CFBase::operator new: asks `op` of the
// allocator for size + header and tags the block.
void* AllocatorTaggedBlock(IAllocator* allocator, unsigned size, bool zeroed);
