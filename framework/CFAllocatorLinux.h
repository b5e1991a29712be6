// Thin wrappers over the C library heap used by the default allocator.
#pragma once

void* AllocateSysMem(unsigned long size, void* ignored = nullptr);
void FreeSysMem(void* block, void* ignored = nullptr);
void MemSet(void* buffer, unsigned char value, unsigned long size);
