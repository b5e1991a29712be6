/*
 * Hands out aligned blocks by over-allocating and storing, just before the returned address, what
 * is needed to find the start again. The offset-aligned calls nest inside the 32-byte ones, so
 * freeing peels two layers: the distance word, then the back-pointer. A block must go back through
 * the free call that matches its layer.
 */
#include "framework/CQuorvaneSupport.h"

#include <cstring>
#include <limits>

#include "framework/TaggedBlock.h"

namespace {

constexpr unsigned kWord = sizeof(void*);
constexpr uintptr_t kAlign = 32;

// Reads or writes the 32-bit distance word of an offset-aligned block.
uint32_t LoadDistance(const unsigned char* at) {
    uint32_t d;
    std::memcpy(&d, at, sizeof d);
    return d;
}

}  // namespace

unsigned QVAllocPtrRequest(unsigned size) {
    // With 8-byte pointers the slack is 32 + 8 + 7 = 47, so size 100 requests 147 & ~7 = 144
    // bytes. The last 7 keep the rounding down from cutting into the needed room.
    constexpr unsigned kSlack = kAlign + kWord + (kWord - 1);
    if (size > std::numeric_limits<unsigned>::max() - kSlack)
        return 0;
    return (size + kSlack) & ~(kWord - 1);
}

CQuorvaneSupport::CQuorvaneSupport(IAllocator* alloc)
    : use_count(0), mcbpc_intra_table(nullptr), mcbpc_inter_table(nullptr),
      cbpy_table(nullptr), mvd_table(nullptr), tcoef_table(nullptr), allocator(alloc) {}

void* CQuorvaneSupport::QVAllocPtr(unsigned size) {
    unsigned total = QVAllocPtrRequest(size);
    if (total == 0)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(IAllocator_Malloc(allocator, total));
    if (raw == nullptr)
        return nullptr;
    // Lowest multiple of 32 that leaves room for the back-pointer.
    uintptr_t addr = reinterpret_cast<uintptr_t>(raw);
    // With 8-byte pointers, raw 0x1008 gives 0x1020, which puts the back-pointer at 0x1018.
    uintptr_t aligned = (addr + kWord + kAlign - 1) & ~(kAlign - 1);
    unsigned char* p = raw + (aligned - addr);
    std::memcpy(p - kWord, &raw, sizeof raw);
    return p;
}

void CQuorvaneSupport::QVFreePtr(void* block) {
    if (block == nullptr)
        return;
    void* raw;
    std::memcpy(&raw, static_cast<unsigned char*>(block) - kWord, sizeof raw);
    IAllocator_Free(raw);
}

void* CQuorvaneSupport::AlignedIn(unsigned char* c, int alignment) {
    uintptr_t d = reinterpret_cast<uintptr_t>(c) % static_cast<uintptr_t>(alignment);
    // Moves forward even when d is 0, then by a full alignment. Both c and alignment are multiples
    // of 4, so the step is at least 4 and the distance word fits. For d = 32 and alignment 64, q
    // is c + 32 and the distance 28.
    unsigned char* q = c + alignment - d;
    uint32_t distance = static_cast<uint32_t>(q - 4 - c);
    std::memcpy(q - 4, &distance, sizeof distance);
    return q;
}

void* CQuorvaneSupport::QVAllocPtrAligned(unsigned size, int alignment) {
    if (alignment <= 0 || alignment % 4 != 0)
        return nullptr;
    if (size > std::numeric_limits<unsigned>::max() - static_cast<unsigned>(alignment))
        return nullptr;
    auto* c = static_cast<unsigned char*>(QVAllocPtr(size + static_cast<unsigned>(alignment)));
    if (c == nullptr)
        return nullptr;
    return AlignedIn(c, alignment);
}

void CQuorvaneSupport::QVFreePtrAligned(void* block) {
    unsigned char* at = static_cast<unsigned char*>(block) - 4;
    QVFreePtr(at - LoadDistance(at));
}

void* CQuorvaneSupport::QVAllocPtrSet(unsigned size, unsigned char fill) {
    void* p = QVAllocPtr(size);
    if (p != nullptr)
        std::memset(p, fill, size);
    return p;
}

void* CQuorvaneSupport::QVAllocPtrSetAligned(unsigned size, unsigned char fill, int alignment) {
    if (alignment <= 0 || alignment % 4 != 0)
        return nullptr;
    if (size > std::numeric_limits<unsigned>::max() - static_cast<unsigned>(alignment))
        return nullptr;
    // Filling comes before AlignedIn, which writes the distance word inside the filled range; the
    // other order would overwrite it.
    auto* c = static_cast<unsigned char*>(
        QVAllocPtrSet(size + static_cast<unsigned>(alignment), fill));
    if (c == nullptr)
        return nullptr;
    return AlignedIn(c, alignment);
}
