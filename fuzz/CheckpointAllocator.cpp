/*
 * Serves allocator requests from malloc or from spares, and tracks each block by the list it is
 * on. A request puts a block in live_; a release takes it out and poisons it, and unless the
 * checkpoint holds it, it waits in released_. Checkpoint copies the live blocks' bytes into
 * saved_, with kept_ and kept_index_ locating them. Restore turns everything outside the
 * checkpoint into spares and rebuilds live_ from kept_, so blocks return at their old addresses.
 */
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
    // The static callbacks receive only this address. They cast it back to Iface to reach self,
    // which works because base is the first member.
    iface_.base.functions = &ops_;
    iface_.self = this;
}

CheckpointAllocator::~CheckpointAllocator() { FreeAll(); }

void CheckpointAllocator::FreeAll() {
    // Must run while live_ is still filled: it frees only checkpoint blocks that are no longer
    // live, and the loop below frees the others. With live_ cleared first, blocks would be freed
    // twice.
    DropCheckpoint();
    for (const Block& block : live_)
        std::free(block.block);
    live_.clear();
    for (auto& block : released_)
        KeepSpare(block.first, block.second);
    released_.clear();
    for (auto& size : spares_)
        for (void* block : size.second) {
            ASAN_UNPOISON_MEMORY_REGION(block, size.first);
            std::free(block);
        }
    spares_.clear();
    spare_bytes_ = 0;
}

// A spare of exactly `size` bytes, unpoisoned, or null.
void* CheckpointAllocator::TakeSpare(size_t size) {
    auto it = spares_.find(size);
    // A size whose spares were all taken keeps its empty list in the map, so finding the key is
    // not enough.
    if (it == spares_.end() || it->second.empty())
        return nullptr;
    void* block = it->second.back();
    it->second.pop_back();
    spare_bytes_ -= size;
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

// Takes a poisoned block that nothing refers to any more as a spare, or
// frees it when the spares are full.
void CheckpointAllocator::KeepSpare(void* block, size_t size) {
    if (spare_bytes_ + size > kMaxSpareBytes) {
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        std::free(block);
        return;
    }
    spares_[size].push_back(block);
    spare_bytes_ += size;
}

// Frees the blocks of the checkpoint that are released; the live ones stay.
void CheckpointAllocator::DropCheckpoint() {
    for (const Kept& k : kept_) {
        if (!IsLive(k.block)) {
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
    // A refused request is counted as well, so after FailAt(3) the third request fails and the
    // fourth goes through.
    if (fail_at_ != 0 && requests_ == fail_at_) {
        ++failures_;
        return nullptr;
    }
    void* block = TakeSpare(size);
    // malloc(0) may return null, which would look like a failed allocation, so an empty block
    // takes one byte but is recorded with size 0.
    if (block == nullptr)
        block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    // Never zero-filled unless asked, so that code relying on fresh memory
    // being zero shows up.
    std::memset(block, zero ? 0 : 0xA5, size);
    live_.push_back({block, size});
    return block;
}

// The index of the live block, or live_.size(). Searched from the latest:
// blocks are mostly released in the reverse order of their requests, and
// there are a few dozen at most.
size_t CheckpointAllocator::FindLive(const void* block) const {
    for (size_t i = live_.size(); i-- > 0;)
        if (live_[i].block == block)
            return i;
    return live_.size();
}

bool CheckpointAllocator::InCheckpoint(const void* block) const {
    return kept_index_.count(block) != 0;
}

void CheckpointAllocator::Release(void* block) {
    touched_ = true;
    const size_t i = FindLive(block);
    if (i == live_.size()) {
        ++bad_deletes_;
        return;
    }
    const size_t size = live_[i].size;
    // The last entry fills the gap, so live_ does not stay in request order.
    live_[i] = live_.back();
    live_.pop_back();
    ASAN_POISON_MEMORY_REGION(block, size);
    // A checkpoint block is still listed in kept_. Adding it to released_ too would make Restore
    // offer it as a spare while also making it live.
    if (!InCheckpoint(block))
        released_.emplace_back(block, size);
}

std::vector<const void*> CheckpointAllocator::LiveBlocks() const {
    std::vector<const void*> blocks;
    for (const Block& block : live_)
        blocks.push_back(block.block);
    return blocks;
}

bool CheckpointAllocator::AsCheckpointed(const void* block) const {
    const auto k = kept_index_.find(block);
    if (k == kept_index_.end() || !IsLive(block))
        return false;
    const Kept& kept = kept_[k->second];
    return std::memcmp(kept.block, saved_.data() + kept.offset, kept.size) == 0;
}

void CheckpointAllocator::Checkpoint() {
    // The old checkpoint's released blocks are freed here, since clearing kept_ loses the last
    // record of them.
    DropCheckpoint();
    size_t total = 0;
    for (const Block& block : live_)
        total += block.size;
    saved_.resize(total);
    size_t offset = 0;
    for (const Block& block : live_) {
        std::memcpy(saved_.data() + offset, block.block, block.size);
        // Live blocks of 16 and 40 bytes get offsets 0 and 16 in a saved_ of 56 bytes.
        kept_index_[block.block] = kept_.size();
        kept_.push_back({block.block, block.size, offset});
        offset += block.size;
    }
    touched_ = false;
}

void CheckpointAllocator::Restore() {
    for (const Block& block : live_)
        if (!InCheckpoint(block.block)) {
            // KeepSpare expects poisoned blocks, and these were never released, so they are
            // poisoned here first.
            ASAN_POISON_MEMORY_REGION(block.block, block.size);
            KeepSpare(block.block, block.size);
        }
    live_.clear();
    for (auto& block : released_)
        KeepSpare(block.first, block.second);
    released_.clear();
    for (const Kept& k : kept_) {
        // A block released since the checkpoint is still poisoned, so it has to be opened up
        // before the copy writes to it.
        ASAN_UNPOISON_MEMORY_REGION(k.block, k.size);
        std::memcpy(k.block, saved_.data() + k.offset, k.size);
        live_.push_back({k.block, k.size});
    }
    // Only the armed failure is cleared; the request, failure and bad delete counts carry on
    // across restores.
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
