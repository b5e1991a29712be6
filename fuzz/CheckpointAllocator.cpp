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
    if (!replay_ || recording_)
        return nullptr;
    const auto same = records_of_size_.find(SizeKey(width, height));
    if (same == records_of_size_.end() || same->second.empty())
        return nullptr;
    for (size_t index : same->second) {
        Record& record = records_[index];
        if (record.waiting != record.blocks.size() || FailsWithin(record.blocks.size()))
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
    // All recorded blocks of this size are in use or were released during
    // this input: a record proven to move gives its bytes to other blocks.
    for (size_t index : same->second)
        if (records_[index].movable == 1 && !FailsWithin(records_[index].blocks.size()))
            return ReplayMoved(records_[index]);
    return nullptr;
}

// Every word of the record's blocks whose value lies inside one of them
// (its end included) is taken for a pointer.
void CheckpointAllocator::FindPointers(Record* record) {
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (const RecordedBlock& b : record->blocks) {
        const auto start = reinterpret_cast<uintptr_t>(b.block);
        low = start < low ? start : low;
        high = start + b.size > high ? start + b.size : high;
    }
    const uint8_t* bytes = record->bytes.data();
    for (size_t i = 0; i < record->blocks.size(); ++i) {
        const size_t size = record->blocks[i].size;
        for (size_t offset = 0; offset + sizeof(uintptr_t) <= size; offset += sizeof(uintptr_t)) {
            uintptr_t value;
            std::memcpy(&value, bytes + offset, sizeof value);
            if (value < low || value > high)
                continue;
            for (size_t j = 0; j < record->blocks.size(); ++j) {
                const auto start = reinterpret_cast<uintptr_t>(record->blocks[j].block);
                if (value >= start && value <= start + record->blocks[j].size) {
                    record->pointers.push_back({i, offset, j});
                    break;
                }
            }
        }
        bytes += size;
    }
    const auto result = reinterpret_cast<uintptr_t>(record->result);
    record->result_block = record->blocks.size();
    for (size_t j = 0; j < record->blocks.size(); ++j) {
        const auto start = reinterpret_cast<uintptr_t>(record->blocks[j].block);
        if (result >= start && result < start + record->blocks[j].size)
            record->result_block = j;
    }
}

void CheckpointAllocator::MovedBytes(const Record& record, const std::vector<void*>& to,
                                     uint8_t* out) {
    std::memcpy(out, record.bytes.data(), record.bytes.size());
    std::vector<size_t> starts;
    size_t offset = 0;
    for (const RecordedBlock& b : record.blocks) {
        starts.push_back(offset);
        offset += b.size;
    }
    for (const Pointer& p : record.pointers) {
        uint8_t* word = out + starts[p.block] + p.offset;
        uintptr_t value;
        std::memcpy(&value, word, sizeof value);
        value = value - reinterpret_cast<uintptr_t>(record.blocks[p.target].block) +
                reinterpret_cast<uintptr_t>(to[p.target]);
        std::memcpy(word, &value, sizeof value);
    }
}

// A spare of exactly `size` bytes at an address congruent to `like`,
// unpoisoned, or null.
void* CheckpointAllocator::TakeCongruentSpare(size_t size, const void* like) {
    auto it = spares_.find(size);
    if (it == spares_.end())
        return nullptr;
    std::vector<void*>& blocks = it->second;
    for (size_t i = blocks.size(); i-- > 0;) {
        if (!Congruent(blocks[i], like))
            continue;
        void* block = blocks[i];
        blocks[i] = blocks.back();
        blocks.pop_back();
        spare_bytes_ -= size;
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
    }
    return nullptr;
}

// The record's open on blocks of the same sizes and alignments (spares, or
// new ones), with its bytes moved to them; null when no such blocks were
// found.
void* CheckpointAllocator::ReplayMoved(Record& record) {
    constexpr int kTries = 8;
    std::vector<void*> to;
    bool found = true;
    for (const RecordedBlock& b : record.blocks) {
        void* block = TakeCongruentSpare(b.size, b.block);
        std::vector<void*> misses;
        while (block == nullptr && misses.size() < kTries) {
            block = std::malloc(b.size == 0 ? 1 : b.size);
            if (block != nullptr && !Congruent(block, b.block)) {
                misses.push_back(block);
                block = nullptr;
            }
        }
        for (void* miss : misses)
            std::free(miss);
        if (block == nullptr) {
            found = false;
            break;
        }
        to.push_back(block);
    }
    if (!found) {
        for (size_t i = 0; i < to.size(); ++i) {
            ASAN_POISON_MEMORY_REGION(to[i], record.blocks[i].size);
            KeepSpare(to[i], record.blocks[i].size);
        }
        return nullptr;
    }
    const uint8_t* from = record.bytes.data();
    for (size_t i = 0; i < to.size(); ++i) {
        std::memcpy(to[i], from, record.blocks[i].size);
        from += record.blocks[i].size;
        live_.push_back({to[i], record.blocks[i].size});
    }
    for (const Pointer& p : record.pointers) {
        uint8_t* word = static_cast<uint8_t*>(to[p.block]) + p.offset;
        uintptr_t value;
        std::memcpy(&value, word, sizeof value);
        value = value - reinterpret_cast<uintptr_t>(record.blocks[p.target].block) +
                reinterpret_cast<uintptr_t>(to[p.target]);
        std::memcpy(word, &value, sizeof value);
    }
    requests_ += to.size();
    touched_ = true;
    ++replayed_;
    ++moved_;
    return static_cast<uint8_t*>(to[record.result_block]) +
           (static_cast<uint8_t*>(record.result) -
            static_cast<uint8_t*>(record.blocks[record.result_block].block));
}

void CheckpointAllocator::BeginOpen() {
    recording_ = true;
    record_spoilt_ = false;
    failures_before_open_ = failures_;
    recorded_.clear();
}

void CheckpointAllocator::EndOpen(int width, int height, void* result) {
    recording_ = false;
    std::vector<Block> blocks;
    blocks.swap(recorded_);
    if (!replay_ || record_spoilt_ || failures_ != failures_before_open_ || result == nullptr ||
        blocks.empty())
        return;
    std::vector<size_t>& same = records_of_size_[SizeKey(width, height)];
    // A record not yet proven to move is put to the test by this open, made
    // at other addresses: moved to this open's blocks, its bytes must be
    // exactly this open's.
    for (size_t index : same) {
        Record& record = records_[index];
        if (record.movable != 0 || record.blocks.size() != blocks.size())
            continue;
        bool comparable = record.result_block < blocks.size();
        std::vector<void*> to;
        for (size_t i = 0; i < blocks.size() && comparable; ++i) {
            comparable = blocks[i].size == record.blocks[i].size &&
                         Congruent(blocks[i].block, record.blocks[i].block);
            to.push_back(blocks[i].block);
        }
        if (!comparable)
            continue;
        std::vector<uint8_t> moved(record.bytes.size());
        MovedBytes(record, to, moved.data());
        const uint8_t* expected = moved.data();
        bool equal = static_cast<uint8_t*>(result) ==
                     static_cast<uint8_t*>(to[record.result_block]) +
                         (static_cast<uint8_t*>(record.result) -
                          static_cast<uint8_t*>(record.blocks[record.result_block].block));
        for (size_t i = 0; i < blocks.size() && equal; ++i) {
            equal = std::memcmp(expected, blocks[i].block, blocks[i].size) == 0;
            expected += blocks[i].size;
        }
        record.movable = equal ? 1 : -1;
        break;
    }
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
    Record record{result, {}, {}, 0, 0, {}, 0};
    record.bytes.resize(total);
    uint8_t* bytes = record.bytes.data();
    for (const Block& b : blocks) {
        std::memcpy(bytes, b.block, b.size);
        bytes += b.size;
        record.blocks.push_back({b.block, b.size, false});
        owner_[b.block] = records_.size();
    }
    FindPointers(&record);
    if (record.result_block == record.blocks.size())
        record.movable = -1;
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
