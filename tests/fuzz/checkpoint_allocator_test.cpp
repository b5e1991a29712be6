// The checkpoint allocator: a restore gives back exactly the blocks and bytes
// of the checkpoint, a released block is never handed out again before the
// restore, and afterwards only to a request of exactly its size.
#include "fuzz/CheckpointAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested below. Where
// both apply, the name is defined twice with the same value, which the preprocessor allows.
#define QV_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#endif
#ifdef QV_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Each test gets a new allocator, so counters start from zero. The helpers call through the
// function table, the way a user of the IAllocatorFunctions interface does.
class CheckpointTest : public ::testing::Test {
protected:
    void* New(unsigned long size) { return ops()->New(a_.get(), size); }
    void* ZeroNew(unsigned long size) { return ops()->ZeroNew(a_.get(), size); }
    void Delete(void* block) { ops()->Delete(a_.get(), block); }
    const IAllocatorFunctions* ops() { return a_.get()->functions; }
    qvfuzz::CheckpointAllocator a_;
};

bool AllBytes(const void* block, size_t size, uint8_t value) {
    const auto* p = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != value)
            return false;
    return true;
}

TEST_F(CheckpointTest, RestoreGivesBackTheCheckpointedBlocksAndBytes) {
    auto* kept = static_cast<uint8_t*>(New(64));
    auto* released = static_cast<uint8_t*>(New(32));
    std::memset(kept, 1, 64);
    std::memset(released, 2, 32);
    a_.Checkpoint();
    EXPECT_TRUE(a_.untouched());
    // Three kinds of change follow the checkpoint: a byte written, a block released and a block
    // added. The restore has to undo them all.
    kept[10] = 9;
    EXPECT_FALSE(a_.AsCheckpointed(kept));
    Delete(released);
    void* made = New(48);
    EXPECT_FALSE(a_.untouched());
    a_.Restore();
    EXPECT_TRUE(a_.untouched());
    EXPECT_EQ(a_.live_blocks(), 2u);
    EXPECT_TRUE(a_.IsLive(kept) && a_.IsLive(released));
    EXPECT_FALSE(a_.IsLive(made));
    EXPECT_TRUE(AllBytes(kept, 64, 1) && AllBytes(released, 32, 2));
    EXPECT_TRUE(a_.AsCheckpointed(kept) && a_.AsCheckpointed(released));
    // Releasing a checkpointed block is a proper delete, even though the restore brings it back.
    EXPECT_EQ(a_.bad_deletes(), 0u);
}

TEST_F(CheckpointTest, ReleasedBlocksComeBackOnlyAfterTheRestoreAndOnlyAtTheirSize) {
    a_.Checkpoint();
    void* first = New(100);
    Delete(first);
    void* second = New(100);
    EXPECT_NE(second, first);  // released in this input: not handed out again
    a_.Restore();
    EXPECT_EQ(a_.live_blocks(), 0u);
    // One byte less and one byte more: neither request may take one of the two spare blocks of 100
    // bytes.
    std::vector<void*> other_sizes = {New(99), New(101)};
    for (void* block : other_sizes)
        EXPECT_TRUE(block != first && block != second);
    void* again = New(100);
    // Which of the two spares comes first is left open.
    EXPECT_TRUE(again == first || again == second);
    EXPECT_TRUE(AllBytes(again, 100, 0xA5));  // filled again, as a new block is
    // Takes the other spare, which must arrive cleared although the block held other bytes before.
    void* zero = ZeroNew(100);
    EXPECT_TRUE(zero == first || zero == second);
    EXPECT_NE(zero, again);
    EXPECT_TRUE(AllBytes(zero, 100, 0));
}

TEST_F(CheckpointTest, FailuresAndBadDeletesAreCounted) {
    void* block = New(8);
    // Counts from here, so the earlier block is left out: the next request succeeds and the one
    // after it returns null.
    a_.FailAt(2);
    void* ok = New(8);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(New(8), nullptr);
    EXPECT_EQ(a_.failures(), 1u);
    Delete(block);
    // A second delete of the same block and a delete of a foreign address each count as bad, and
    // neither disturbs the live blocks.
    Delete(block);
    int local = 0;
    Delete(&local);
    EXPECT_EQ(a_.bad_deletes(), 2u);
    Delete(ok);
    EXPECT_EQ(a_.live_blocks(), 0u);
}

#ifdef QV_TEST_ASAN
TEST_F(CheckpointTest, ReleasedBlocksStayPoisonedUntilHandedOut) {
    auto* kept = static_cast<uint8_t*>(New(40));
    a_.Checkpoint();
    auto* made = static_cast<uint8_t*>(New(24));
    Delete(kept);
    Delete(made);
    // The first and last bytes are tested, so the poison must cover the whole block.
    EXPECT_TRUE(__asan_address_is_poisoned(kept) && __asan_address_is_poisoned(kept + 39));
    EXPECT_TRUE(__asan_address_is_poisoned(made) && __asan_address_is_poisoned(made + 23));
    a_.Restore();
    EXPECT_FALSE(__asan_address_is_poisoned(kept) || __asan_address_is_poisoned(kept + 39));
    EXPECT_TRUE(__asan_address_is_poisoned(made));  // a spare now
    auto* again = static_cast<uint8_t*>(New(24));
    // This is the only spare of 24 bytes, so it has to come back. The checks below need that
    // block, hence the ASSERT.
    ASSERT_EQ(again, made);
    EXPECT_FALSE(__asan_address_is_poisoned(again + 23));
    EXPECT_TRUE(__asan_address_is_poisoned(again + 24));  // its redzone
}
#endif

}  // namespace
