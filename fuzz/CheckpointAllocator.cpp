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

size_t CheckpointAllocator::all_record_bytes_ = 0;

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
    if (it == spares_.end() || it->second.empty())
        return nullptr;
    void* block = it->second.back();
    it->second.pop_back();
    spare_bytes_ -= size;
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

// Takes a poisoned block that nothing refers to any more as a spare, or
// frees it when the spares are full. A block of a record waits for it.
void CheckpointAllocator::KeepSpare(void* block, size_t size) {
    const auto owner = owner_.find(block);
    if (owner != owner_.end()) {
        Record& record = records_[owner->second];
        for (RecordedBlock& b : record.blocks)
            if (b.block == block) {
                b.waiting = true;
                ++record.waiting;
            }
        return;
    }
    if (spare_bytes_ + size > kMaxSpareBytes) {
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        std::free(block);
        return;
    }
    spares_[size].push_back(block);
    spare_bytes_ += size;
}

// Forgets every record: its waiting blocks become spares, its live ones
// (and those released during this input) are left as any other block.
void CheckpointAllocator::DropRecords() {
    owner_.clear();
    for (Record& record : records_)
        for (const RecordedBlock& b : record.blocks)
            if (b.waiting)
                KeepSpare(b.block, b.size);
    records_.clear();
    records_of_size_.clear();
    all_record_bytes_ -= record_bytes_;
    record_bytes_ = 0;
    records_full_ = false;
}

// Frees the blocks of the checkpoint that are released; the live ones stay.
// Records are of opens since the checkpoint: they go too.
void CheckpointAllocator::DropCheckpoint() {
    DropRecords();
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
    if (fail_at_ != 0 && requests_ == fail_at_) {
        ++failures_;
        return nullptr;
    }
    void* block = TakeSpare(size);
    if (block == nullptr)
        block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    if (recording_)
        recorded_.push_back({block, size});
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
    if (recording_)
        record_spoilt_ = true;
    const size_t i = FindLive(block);
    if (i == live_.size()) {
        ++bad_deletes_;
        return;
    }
    const size_t size = live_[i].size;
    live_[i] = live_.back();
    live_.pop_back();
    ASAN_POISON_MEMORY_REGION(block, size);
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
    DropCheckpoint();
    size_t total = 0;
    for (const Block& block : live_)
        total += block.size;
    saved_.resize(total);
    size_t offset = 0;
    for (const Block& block : live_) {
        std::memcpy(saved_.data() + offset, block.block, block.size);
        kept_index_[block.block] = kept_.size();
        kept_.push_back({block.block, block.size, offset});
        offset += block.size;
    }
    touched_ = false;
}

void CheckpointAllocator::Restore() {
    for (const Block& block : live_)
        if (!InCheckpoint(block.block)) {
            ASAN_POISON_MEMORY_REGION(block.block, block.size);
            KeepSpare(block.block, block.size);
        }
    live_.clear();
    for (auto& block : released_)
        KeepSpare(block.first, block.second);
    released_.clear();
    for (const Kept& k : kept_) {
        ASAN_UNPOISON_MEMORY_REGION(k.block, k.size);
        std::memcpy(k.block, saved_.data() + k.offset, k.size);
        live_.push_back({k.block, k.size});
    }
    if (records_full_)
        DropRecords();
    fail_at_ = 0;
    touched_ = false;
}

CheckpointAllocator* CheckpointAllocator::Of(IAllocator* a) {
    if (a == nullptr || a->functions == nullptr || a->functions->New != New)
        return nullptr;
    return reinterpret_cast<Iface*>(a)->self;
}

void* CheckpointAllocator::ReplayOpen(int width, int height) {
    if (!replay_ || recording_ || fail_at_ != 0)
        return nullptr;
    const auto same = records_of_size_.find(SizeKey(width, height));
    if (same == records_of_size_.end() || same->second.empty())
        return nullptr;
    for (size_t index : same->second) {
        Record& record = records_[index];
        if (record.waiting != record.blocks.size())
            continue;
        const uint8_t* bytes = record.bytes.data();
        for (RecordedBlock& b : record.blocks) {
            ASAN_UNPOISON_MEMORY_REGION(b.block, b.size);
            std::memcpy(b.block, bytes, b.size);
            bytes += b.size;
            b.waiting = false;
            live_.push_back({b.block, b.size});
        }
        record.waiting = 0;
        requests_ += record.blocks.size();
        touched_ = true;
        ++replayed_;
        return record.result;
    }
    return nullptr;
}

void CheckpointAllocator::BeginOpen() {
    recording_ = true;
    record_spoilt_ = fail_at_ != 0;
    recorded_.clear();
}

void CheckpointAllocator::EndOpen(int width, int height, void* result) {
    recording_ = false;
    std::vector<Block> blocks;
    blocks.swap(recorded_);
    if (!replay_ || record_spoilt_ || result == nullptr || blocks.empty())
        return;
    std::vector<size_t>& same = records_of_size_[SizeKey(width, height)];
    if (same.size() >= kMaxRecordsPerSize)
        return;
    size_t total = 0;
    for (const Block& b : blocks)
        total += b.size;
    if (record_bytes_ + 2 * total > kMaxRecordBytes ||
        all_record_bytes_ + 2 * total > kMaxAllRecordBytes) {
        records_full_ = true;
        return;
    }
    Record record{result, {}, {}, 0};
    record.bytes.resize(total);
    uint8_t* bytes = record.bytes.data();
    for (const Block& b : blocks) {
        std::memcpy(bytes, b.block, b.size);
        bytes += b.size;
        record.blocks.push_back({b.block, b.size, false});
        owner_[b.block] = records_.size();
    }
    record_bytes_ += 2 * total;
    all_record_bytes_ += 2 * total;
    same.push_back(records_.size());
    records_.push_back(std::move(record));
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
