// The default allocator: an IAllocator over the C library heap, for programs
// that run the decoder without a host (tools, tests). No path of the plug-in
// itself creates it.
#pragma once

#include "framework/IAllocator.h"

// Creates the allocator object and its operation table. 0 with *out set, or
// -2 with *out null when the heap refuses.
int CFAllocator_CreateComponentSingleton(IAllocator** out);
// Releases what CreateComponentSingleton made. -3 for null, else 0.
int CFAllocator_FreeComponentSingleton(IAllocator* allocator);

void* CFAllocator_New(IAllocator* self, unsigned long size);
void* CFAllocator_ZeroNew(IAllocator* self, unsigned long size);
void CFAllocator_Delete(IAllocator* self, void* block);
