// Header-tagged blocks: how the plug-in takes memory from the host's
// allocator (framework/IAllocator.h). A block starts with one pointer-sized
// word holding the allocator that made it, so it can be released without
// naming the allocator. Internal to the plug-in; nothing here is exported.
#pragma once

#include "framework/IAllocator.h"

// Size of the hidden header in front of every header-tagged block: one word
// holding the IAllocator*. 4 bytes on the 32-bit target.
constexpr unsigned kAllocHeaderSize = sizeof(void*);

// Header-tagged block of `size` bytes from allocator->New, or null (also for
// a null allocator, or a size whose header would not fit the size type).
void* IAllocator_Malloc(IAllocator* allocator, unsigned size);

// Releases a header-tagged block to the allocator recorded in its header;
// null is ignored.
void IAllocator_Free(void* block);

// Shared by IAllocator_Malloc and CFBase::operator new: asks the allocator's
// New (or ZeroNew when `zeroed`) for size + header and tags the block.
void* AllocatorTaggedBlock(IAllocator* allocator, unsigned size, bool zeroed);
