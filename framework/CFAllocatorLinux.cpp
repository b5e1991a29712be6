/*
 * Forwards to malloc, free and memset; the extra pointer parameters are unnamed and have no
 * effect.
 */
#include "framework/CFAllocatorLinux.h"

#include <cstdlib>
#include <cstring>

void* AllocateSysMem(unsigned long size, void*) { return std::malloc(size); }

void FreeSysMem(void* block, void*) { std::free(block); }

void MemSet(void* buffer, unsigned char value, unsigned long size) {
    std::memset(buffer, value, size);
}
