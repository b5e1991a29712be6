// The fuzz targets' allocator: an IAllocator that counts live blocks and
// catches releases of blocks it never made (as the tests' counting
// allocator does), and can put every block back to a checkpoint.
//
// A context or an instance keeps all of its state in blocks of its
// allocator (the core holds nothing elsewhere), so copying every live block
// after an open and copying the bytes back later returns it exactly to the
// state it had just after that open: the targets keep one open across
// inputs and restore it between them instead of opening again.
//
// A released block is kept, poisoned so that a use after the release is
// still reported, until the restore: a block of the checkpoint becomes live
// again, any other becomes a spare. Later requests of exactly a spare's size
// get the spare (ASan's redzones around it unchanged), so that inputs which
// open decoders of the same sizes over and over reuse warm memory instead of
// new pages. No block released during an input is handed out again before
// the restore, and the restore leaves no pointer to a spare: a block is only
// reused once nothing can still refer to it. Spares beyond kMaxSpareBytes
// are freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/IAllocator.h"

namespace qvfuzz {

class CheckpointAllocator {
public:
    CheckpointAllocator();
    ~CheckpointAllocator();
    CheckpointAllocator(const CheckpointAllocator&) = delete;
    CheckpointAllocator& operator=(const CheckpointAllocator&) = delete;

    IAllocator* get() { return &iface_.base; }

    // Request number k (1-based, counted from now) returns null; 0 never.
    void FailAt(unsigned long k) {
        fail_at_ = k;
        requests_ = 0;
    }
    unsigned long requests() const { return requests_; }
    // Requests refused because a failure was armed for them.
    unsigned long failures() const { return failures_; }

    size_t live_blocks() const { return live_.size(); }
    bool IsLive(const void* block) const { return FindLive(block) != live_.size(); }
    std::vector<const void*> LiveBlocks() const;
    // The block is live, part of the checkpoint and holds the bytes it had
    // then.
    bool AsCheckpointed(const void* block) const;
    // No block was allocated or released since the checkpoint or the last
    // restore: the live blocks are exactly those of the checkpoint.
    bool untouched() const { return !touched_; }
    // Deletes of blocks this allocator never made (or already released).
    size_t bad_deletes() const { return bad_deletes_; }

    // Records every live block and its bytes.
    void Checkpoint();
    // Frees every block made since the checkpoint and gives every block of
    // the checkpoint its recorded bytes back, live again. No failure is
    // armed afterwards.
    void Restore();

private:
    struct Iface {
        IAllocator base;
        CheckpointAllocator* self;
    };
    struct Block {
        void* block;
        size_t size;
    };
    struct Kept {
        void* block;
        size_t size;
        size_t offset;  // of its bytes in saved_
    };
    static void* New(IAllocator* a, unsigned long size);
    static void* ZeroNew(IAllocator* a, unsigned long size);
    static void Delete(IAllocator* a, void* block);
    void* Allocate(unsigned long size, bool zero);
    void Release(void* block);
    size_t FindLive(const void* block) const;
    bool InCheckpoint(const void* block) const;
    void* TakeSpare(size_t size);
    void KeepSpare(void* block, size_t size);
    void DropCheckpoint();
    void FreeAll();

    static constexpr size_t kMaxSpareBytes = size_t{32} << 20;

    Iface iface_;
    IAllocatorFunctions ops_;
    std::vector<Block> live_;
    std::vector<Kept> kept_;
    std::unordered_map<const void*, size_t> kept_index_;
    std::vector<uint8_t> saved_;
    // Released since the restore, not of the checkpoint: block -> size.
    std::vector<std::pair<void*, size_t>> released_;
    std::unordered_map<size_t, std::vector<void*>> spares_;  // by size
    size_t spare_bytes_ = 0;
    unsigned long fail_at_ = 0;
    unsigned long requests_ = 0;
    unsigned long failures_ = 0;
    size_t bad_deletes_ = 0;
    bool touched_ = false;
};

}  // namespace qvfuzz
