/*
 * Routes object creation through tagged allocator blocks; delete receives just the block, so
 * IAllocator_Free works without being given an allocator.
 */
#include "framework/CFBase.h"

#include <limits>

#include "framework/TaggedBlock.h"

namespace {

void* NewTagged(std::size_t size, IAllocator* allocator) {
    // The tagged block takes an unsigned size; a larger size_t would be truncated by the cast and
    // give too small a block.
    if (size > std::numeric_limits<unsigned>::max())
        return nullptr;
    return AllocatorTaggedBlock(allocator, static_cast<unsigned>(size), true);
}

}  // namespace

void* CFBase::operator new(std::size_t size, IAllocator* allocator) noexcept {
    return NewTagged(size, allocator);
}

void* CFBase::operator new[](std::size_t size, IAllocator* allocator) noexcept {
    return NewTagged(size, allocator);
}

void CFBase::operator delete(void* block) noexcept { IAllocator_Free(block); }

void CFBase::operator delete[](void* block) noexcept { IAllocator_Free(block); }

void CFBase::operator delete(void*, IAllocator*) noexcept {}

void CFBase::operator delete[](void*, IAllocator*) noexcept {}
