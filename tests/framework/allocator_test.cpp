// Header-tagged blocks, CFBase objects, the decoder's aligned blocks and the
// default allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/CFAllocatorImpl.h"
#include "framework/CFBase.h"
#include "framework/CQuorvaneSupport.h"
#include "framework/TaggedBlock.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Exact request sizes are checked only with 4-byte pointers, because they depend on the size of a
// pointer.
constexpr bool kIs32Bit = sizeof(void*) == 4;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Blocks taken from one counting allocator, directly or through a support
// object on it: every block must be back, each through its own allocator,
// when the test ends.
class AllocatorTest : public ::testing::Test {
protected:
    // Blocks have to be freed in the test body: this runs before the fixture's members are
    // destroyed, so a block still held counts as a leak.
    void TearDown() override {
        EXPECT_EQ(alloc.live_blocks(), 0u);
        EXPECT_EQ(alloc.bad_deletes(), 0u);
    }
    // This must stay declared before support, whose initializer calls alloc.get(): members are
    // built in declaration order.
    CountingAllocator alloc;
    CQuorvaneSupport support{alloc.get()};
};

TEST_F(AllocatorTest, MallocTagsBlockWithItsAllocator) {
    void* p = IAllocator_Malloc(alloc.get(), 10);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(alloc.sizes().size(), 1u);
    EXPECT_EQ(alloc.sizes()[0], 10u + sizeof(void*));
    IAllocator* tag;
    // The allocator's address sits in the pointer-sized word just before the block, which is why
    // IAllocator_Free needs no allocator argument.
    std::memcpy(&tag, static_cast<char*>(p) - sizeof(void*), sizeof tag);
    EXPECT_EQ(tag, alloc.get());
    IAllocator_Free(p);
}

TEST_F(AllocatorTest, ZeroSizeBlockIsValid) {
    void* p = IAllocator_Malloc(alloc.get(), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(alloc.sizes()[0], sizeof(void*));
    IAllocator_Free(p);
}

TEST_F(AllocatorTest, NullArgumentsAreHarmless) {
    EXPECT_EQ(IAllocator_Malloc(nullptr, 16), nullptr);
    IAllocator_Free(nullptr);
    support.QVFreePtr(nullptr);
    EXPECT_EQ(alloc.requests(), 0u);
}

TEST_F(AllocatorTest, HugeSizesFailInsteadOfWrapping) {
    // Header room added to sizes this near the top of unsigned can wrap: max + 4 would become 3, a
    // tiny block for a huge request. The request count of 0 shows that the refusal comes before
    // the allocator is asked.
    const unsigned max = std::numeric_limits<unsigned>::max();
    EXPECT_EQ(IAllocator_Malloc(alloc.get(), max), nullptr);
    EXPECT_EQ(support.QVAllocPtr(max - 10), nullptr);
    EXPECT_EQ(support.QVAllocPtrAligned(max - 40, 32), nullptr);
    EXPECT_EQ(support.QVAllocPtrSet(max, 7), nullptr);
    EXPECT_EQ(alloc.requests(), 0u);
}

TEST_F(AllocatorTest, FailedNewReturnsNullAndLeavesNothing) {
    // The failure is armed again before each call so that each kind of allocation meets one;
    // TearDown then confirms that no block stayed live.
    alloc.FailAt(1);
    EXPECT_EQ(IAllocator_Malloc(alloc.get(), 8), nullptr);
    alloc.FailAt(1);
    EXPECT_EQ(support.QVAllocPtr(8), nullptr);
    alloc.FailAt(1);
    EXPECT_EQ(support.QVAllocPtrAligned(8, 32), nullptr);
}

TEST_F(AllocatorTest, QVAllocPtrRequestSizes) {
    if (kIs32Bit) {
        EXPECT_EQ(QVAllocPtrRequest(1), 40u);
        EXPECT_EQ(QVAllocPtrRequest(100), 136u);
        for (unsigned n = 0; n < 64; ++n) {
            // The formula adds 36 and rounds up to a multiple of 4: for n = 100, 139 & ~3 is 136.
            EXPECT_EQ(QVAllocPtrRequest(n), (n + 39) & ~3u) << n;
        }
    }
    void* p = support.QVAllocPtr(1);
    ASSERT_NE(p, nullptr);
    // What reaches New is the request plus the tag word.
    EXPECT_EQ(alloc.sizes().back(), QVAllocPtrRequest(1) + sizeof(void*));
    if (kIs32Bit) {
        EXPECT_EQ(alloc.sizes().back(), 44u);
    }
    support.QVFreePtr(p);
}

TEST_F(AllocatorTest, QVAllocPtrIsAlignedAndInsideItsBlock) {
    for (unsigned n = 0; n < 200; n += 7) {
        auto* p = static_cast<unsigned char*>(support.QVAllocPtr(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Addr(p) % 32, 0u);
        void* raw;
        // Two steps lead back to the start: the word before p holds the raw pointer, and the tag
        // word before raw is where the allocator's own block begins.
        std::memcpy(&raw, p - sizeof(void*), sizeof raw);
        auto* header = static_cast<unsigned char*>(raw) - sizeof(void*);
        ASSERT_TRUE(alloc.Owns(header));
        EXPECT_LE(Addr(p) + n, Addr(header) + alloc.sizes().back());
        std::memset(p, 0x5A, n);  // the sanitizer build checks the bounds
        support.QVFreePtr(p);
    }
}

TEST_F(AllocatorTest, OffsetAlignedBlocks) {
    auto* p = static_cast<unsigned char*>(support.QVAllocPtrAligned(50, 32));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p) % 32, 0u);
    uint32_t distance;
    // These blocks keep a 32-bit distance in front of them where QVAllocPtr keeps a pointer, so
    // each kind must go back through its own free method.
    std::memcpy(&distance, p - 4, 4);
    EXPECT_EQ(distance, 28u);
    support.QVFreePtrAligned(p);

    // 12 is accepted although it is no power of two, so rounding with a bit mask would not do. 6
    // and 0 below are refused; neither is a nonzero multiple of 4.
    auto* q = static_cast<unsigned char*>(support.QVAllocPtrAligned(50, 12));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Addr(q) % 12, 0u);
    std::memset(q, 1, 50);
    support.QVFreePtrAligned(q);

    EXPECT_EQ(support.QVAllocPtrAligned(50, 6), nullptr);
    EXPECT_EQ(support.QVAllocPtrAligned(50, 0), nullptr);
    EXPECT_EQ(support.QVAllocPtrSetAligned(50, 1, 6), nullptr);
}

TEST_F(AllocatorTest, FilledBlocks) {
    auto* p = static_cast<unsigned char*>(support.QVAllocPtrSet(33, 0x7E));
    auto* q = static_cast<unsigned char*>(support.QVAllocPtrSetAligned(33, 0x11, 16));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    // 33 is one past a multiple of 4 and 8, so a fill that wrote whole words only would miss the
    // last byte.
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(p[i], 0x7E);
        EXPECT_EQ(q[i], 0x11);
    }
    support.QVFreePtr(p);
    support.QVFreePtrAligned(q);
}

TEST(TwoAllocatorsTest, AlignedBlocksReturnToTheirOwnAllocator) {
    CountingAllocator first;
    CountingAllocator second;
    CQuorvaneSupport a(first.get());
    CQuorvaneSupport b(second.get());
    void* p = a.QVAllocPtrAligned(64, 32);
    ASSERT_EQ(first.live_blocks(), 1u);
    // Released through the other support object: the tag decides.
    b.QVFreePtrAligned(p);
    EXPECT_EQ(first.live_blocks(), 0u);
    // Had b used its own allocator, second would have been handed a block it never gave out.
    EXPECT_EQ(second.bad_deletes(), 0u);
    EXPECT_EQ(first.bad_deletes(), 0u);
}

struct Probe : CFBase {
    unsigned char bytes[24];
};

TEST_F(AllocatorTest, CFBaseObjectsStartZeroed) {
    // Calling operator new directly runs no constructor, so the zeros read below come from the
    // allocation itself.
    void* raw = CFBase::operator new(sizeof(Probe), alloc.get());
    ASSERT_NE(raw, nullptr);
    const auto* b = static_cast<unsigned char*>(raw);
    for (size_t i = 0; i < sizeof(Probe); ++i)
        EXPECT_EQ(b[i], 0) << i;
    CFBase::operator delete(raw);
    auto* probe = new (alloc.get()) Probe;
    ASSERT_NE(probe, nullptr);
    delete probe;
    alloc.FailAt(1);
    // A new expression skips the constructor and yields null only if its operator new is declared
    // non-throwing; otherwise construction would start at address zero.
    EXPECT_EQ(new (alloc.get()) Probe, nullptr);
}

TEST(DefaultAllocatorTest, BlocksAndTheSingleton) {
    IAllocator* a = nullptr;
    ASSERT_EQ(CFAllocator_CreateComponentSingleton(&a), 0);
    ASSERT_NE(a, nullptr);
    // A block taken straight from the function table goes back through Delete with the allocator
    // named, while one from IAllocator_Malloc carries a tag and goes to IAllocator_Free. Mixing
    // the two would pass on a wrong address.
    auto* z = static_cast<unsigned char*>(a->functions->ZeroNew(a, 64));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(z[i], 0);
    a->functions->Delete(a, z);
    void* p = IAllocator_Malloc(a, 100);
    ASSERT_NE(p, nullptr);
    IAllocator_Free(p);
    EXPECT_EQ(CFAllocator_FreeComponentSingleton(a), 0);
    // A null singleton is answered with the error code -3, where 0 means success.
    EXPECT_EQ(CFAllocator_FreeComponentSingleton(nullptr), -3);
}

}  // namespace
