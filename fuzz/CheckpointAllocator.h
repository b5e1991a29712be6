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
//
// With replaying on, the opens of decompress contexts are recorded and
// replayed (OpenReplay.cpp wraps DecompressOpen): an open that allocates
// blocks and releases none is a record of its size, its blocks and their
// bytes when it returned. The blocks of a record are its own: released and
// restored, they wait poisoned for the record instead of becoming spares.
// A later open of that size whose record has all of its blocks waiting gets
// them back, live again, with the recorded bytes, and the recorded result:
// an open reads nothing but its size, its allocator and the addresses the
// allocator gives it, so that is what it would have made on these blocks.
// No block released during an input is replayed before the restore either.
// When a record's blocks are taken, an open of its size may still be the
// record moved to other blocks of the same sizes, at addresses congruent to
// its own (the core aligns inside blocks, to 32 bytes at most), with every
// word that points into one of its blocks moved along; but only once a real
// open at other addresses has made exactly the bytes the move predicts.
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

    // The allocator of `a` when it is one of these, else null.
    static CheckpointAllocator* Of(IAllocator* a);
    // Whether opens are recorded and replayed (off unless asked for).
    bool replaying() const { return replay_; }
    void set_replaying(bool on) { replay_ = on; }
    // The result of a recorded open of this size whose blocks are all
    // waiting, made live again with their recorded bytes, or of a record
    // proven to move, on other blocks; null when there is none, or when an
    // armed failure would fall on one of the open's requests.
    void* ReplayOpen(int width, int height);
    // Around a real open: records it if it allocated blocks, released none
    // and had no request refused.
    void BeginOpen();
    void EndOpen(int width, int height, void* result);
    // Opens replayed so far, on the recorded blocks and on others.
    unsigned long replayed_opens() const { return replayed_; }
    unsigned long moved_opens() const { return moved_; }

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
    void DropRecords();
    void FreeAll();

    struct RecordedBlock {
        void* block;
        size_t size;
        bool waiting;  // released and restored, poisoned, held for the record
    };
    // A word of a recorded block that holds an address inside a block of
    // the record (`target`).
    struct Pointer {
        size_t block, offset, target;
    };
    struct Record {
        void* result;
        std::vector<RecordedBlock> blocks;
        std::vector<uint8_t> bytes;  // of every block, in order
        size_t waiting;
        size_t result_block;
        std::vector<Pointer> pointers;
        // 1 once a real open at other addresses made exactly the bytes the
        // record moved to them predicts, -1 once one did not.
        int movable;
    };
    static bool Congruent(const void* a, const void* b) {
        return (reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b)) % kMoveAlignment ==
               0;
    }
    static void FindPointers(Record* record);
    // The record's bytes as they would be in blocks at `to`.
    static void MovedBytes(const Record& record, const std::vector<void*>& to, uint8_t* out);
    void* ReplayMoved(Record& record);
    // An armed failure falls on one of the next `requests` requests.
    bool FailsWithin(size_t requests) const {
        return fail_at_ > requests_ && fail_at_ - requests_ <= requests;
    }
    void* TakeCongruentSpare(size_t size, const void* like);
    static uint64_t SizeKey(int width, int height) {
        return static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 |
               static_cast<uint32_t>(height);
    }

    static constexpr size_t kMaxSpareBytes = size_t{32} << 20;
    // Records of one size at most: the stream rule may open one size again
    // and again within an input, and the blocks an input released are not
    // replayed before the restore. Bytes of one allocator's records (blocks
    // and copies), and of all allocators' records, beyond which an open is
    // not recorded and the allocator's records are dropped at its restore.
    static constexpr size_t kMaxRecordsPerSize = 8;
    static constexpr size_t kMaxRecordBytes = size_t{48} << 20;
    static constexpr size_t kMaxAllRecordBytes = size_t{256} << 20;
    // The core aligns inside its blocks to 32 bytes at most: blocks at
    // addresses congruent to the recorded ones modulo this hold the same
    // layout.
    static constexpr uintptr_t kMoveAlignment = 64;
    static size_t all_record_bytes_;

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
    bool replay_ = false;
    bool recording_ = false;
    bool record_spoilt_ = false;
    unsigned long failures_before_open_ = 0;
    std::vector<Block> recorded_;  // blocks of the open being recorded
    std::vector<Record> records_;
    std::unordered_map<uint64_t, std::vector<size_t>> records_of_size_;
    std::unordered_map<const void*, size_t> owner_;  // block -> its record
    size_t record_bytes_ = 0;
    bool records_full_ = false;  // an open went unrecorded for the budget
    unsigned long replayed_ = 0;
    unsigned long moved_ = 0;
};

}  // namespace qvfuzz
