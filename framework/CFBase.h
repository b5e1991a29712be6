// Base class of the host-visible objects (component and instance). Objects
// are created in zero-filled header-tagged blocks from a given allocator and
// return there through their deleting destructors.
#pragma once

#include <cstddef>

#include "framework/IAllocator.h"

class CFBase {
public:
    // Zero-filled header-tagged block from allocator->ZeroNew, or null; a
    // null result makes the new-expression yield null without construction.
    static void* operator new(std::size_t size, IAllocator* allocator) noexcept;
    static void* operator new[](std::size_t size, IAllocator* allocator) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    // Placement forms, used only if a constructor throws: nothing to do.
    static void operator delete(void* block, IAllocator* allocator) noexcept;
    static void operator delete[](void* block, IAllocator* allocator) noexcept;
};
