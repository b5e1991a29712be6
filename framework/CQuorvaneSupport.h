// The decoder core's allocation object: 32-byte-aligned blocks and blocks at
// a caller's alignment, optionally filled, all from one IAllocator. It also
// carries the roots of the decoder's five decode trees and their use count.
//
// Aligned block (QVAllocPtr): inside a header-tagged block; the returned
// address is a multiple of 32 and the pointer-sized word just before it holds
// the address IAllocator_Malloc returned.
// Offset-aligned block (QVAllocPtrAligned): inside an aligned block; the
// returned address is a multiple of the alignment and the 32-bit word just
// before it holds the distance from the aligned block's start to that word.
#pragma once

#include <cstdint>

#include "framework/TaggedBlock.h"

class CQuorvaneSupport {
public:
    explicit CQuorvaneSupport(IAllocator* allocator);

    void* QVAllocPtr(unsigned size);
    void QVFreePtr(void* block);
    void* QVAllocPtrAligned(unsigned size, int alignment);
    // `block` must not be null.
    void QVFreePtrAligned(void* block);
    void* QVAllocPtrSet(unsigned size, unsigned char fill);
    void* QVAllocPtrSetAligned(unsigned size, unsigned char fill, int alignment);

    int32_t use_count;
    void* mcbpc_intra_table;
    void* mcbpc_inter_table;
    void* cbpy_table;
    void* mvd_table;
    void* tcoef_table;
    IAllocator* allocator;

private:
    void* AlignedIn(unsigned char* base, int alignment);
};

// What QVAllocPtr(size) asks IAllocator_Malloc for: room for the 32-byte
// alignment and the back-pointer, rounded up to a whole word. On the 32-bit
// target this is (size + 39) & ~3. 0 when that does not fit `unsigned`.
unsigned QVAllocPtrRequest(unsigned size);
