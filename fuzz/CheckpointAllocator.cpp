#include "fuzz/CheckpointAllocator.h"

#include <cstdlib>
#include <cstring>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace qvfuzz {

CheckpointAllocator::CheckpointAllocator() {
    ops_.New = New;
    ops_.ZeroNew = ZeroNew;
    ops_.Delete = Delete;
    iface_.base.functions = &ops_;
    iface_.self = this;
}

CheckpointAllocator::~CheckpointAllocator() { FreeAll(); }

void CheckpointAllocator::FreeAll() {
    DropCheckpoint();
    for (auto& block : live_)
        std::free(block.first);
    live_.clear();
}

// Frees the blocks of the checkpoint that are released; the live ones stay.
void CheckpointAllocator::DropCheckpoint() {
    for (const Kept& k : kept_) {
        if (live_.count(k.block) == 0) {
            ASAN_UNPOISON_MEMORY_REGION(k.block, k.size);
            std::free(k.block);
        }
    }
    kept_.clear();
    kept_index_.clear();
    saved_.clear();
}

void* CheckpointAllocator::Allocate(unsigned long size, bool zero) {
    ++requests_;
    touched_ = true;
    if (fail_at_ != 0 && requests_ == fail_at_) {
        ++failures_;
        return nullptr;
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    // Never zero-filled unless asked, so that code relying on fresh memory
    // being zero shows up.
    std::memset(block, zero ? 0 : 0xA5, size);
    live_[block] = size;
    return block;
}

bool CheckpointAllocator::InCheckpoint(const void* block) const {
    return kept_index_.count(block) != 0;
}

void CheckpointAllocator::Release(void* block) {
    touched_ = true;
    auto it = live_.find(block);
    if (it == live_.end()) {
        ++bad_deletes_;
        return;
    }
    const size_t size = it->second;
    live_.erase(it);
    if (InCheckpoint(block))
        ASAN_POISON_MEMORY_REGION(block, size);
    else
        std::free(block);
}

void CheckpointAllocator::Checkpoint() {
    DropCheckpoint();
    size_t total = 0;
    for (auto& block : live_)
        total += block.second;
    saved_.resize(total);
    size_t offset = 0;
    for (auto& block : live_) {
        std::memcpy(saved_.data() + offset, block.first, block.second);
        kept_index_[block.first] = kept_.size();
        kept_.push_back({block.first, block.second, offset});
        offset += block.second;
    }
    touched_ = false;
}

void CheckpointAllocator::Restore() {
    for (auto& block : live_)
        if (!InCheckpoint(block.first))
            std::free(block.first);
    live_.clear();
    for (const Kept& k : kept_) {
        ASAN_UNPOISON_MEMORY_REGION(k.block, k.size);
        std::memcpy(k.block, saved_.data() + k.offset, k.size);
        live_[k.block] = k.size;
    }
    fail_at_ = 0;
    touched_ = false;
}

void* CheckpointAllocator::New(IAllocator* a, unsigned long size) {
    return reinterpret_cast<Iface*>(a)->self->Allocate(size, false);
}

void* CheckpointAllocator::ZeroNew(IAllocator* a, unsigned long size) {
    return reinterpret_cast<Iface*>(a)->self->Allocate(size, true);
}

void CheckpointAllocator::Delete(IAllocator* a, void* block) {
    reinterpret_cast<Iface*>(a)->self->Release(block);
}

}  // namespace qvfuzz
