// The component: registration, the factory, reference counting with the
// owner's notice, and making and destroying instances.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/plumeviddec_quorvane.h"
#include "tests/host/TestRecords.h"
#include "tests/support/CountingAllocator.h"

namespace {

struct RecordingOwner {
    IFrameworkOwner base;
    std::vector<unsigned long> released;  // uid, reserved per call
    // Live blocks of the allocator when the owner is told; the component
    // must still exist then.
    CountingAllocator* allocator = nullptr;
    size_t live_at_notice = 0;

    static int ComponentReleased(IFrameworkOwner* owner, unsigned long uid,
                                 unsigned long reserved) {
        auto* self = reinterpret_cast<RecordingOwner*>(owner);
        self->released.push_back(uid);
        self->released.push_back(reserved);
        if (self->allocator != nullptr)
            self->live_at_notice = self->allocator->live_blocks();
        return 7;
    }
};

const IFrameworkOwnerFunctions kOwnerTable = {nullptr, nullptr, nullptr,
                                              RecordingOwner::ComponentReleased};

class ComponentTest : public ::testing::Test {
protected:
    ComponentTest() {
        owner.base.functions = &kOwnerTable;
        owner.allocator = &allocator;
        framework.owner = &owner.base;
        framework.allocator = allocator.get();
    }

    IVideoDecompressorComponent* Create() {
        IGenericComponentFunctions* generic_functions = nullptr;
        IGenericComponent* out = nullptr;
        EXPECT_EQ(VideoDecompressorComponentQuorvane::CreateComponentInstance(
                      &framework, &generic_functions, &out),
                  0);
        EXPECT_EQ(generic_functions, nullptr);
        return AsVideoDecompressorComponent(out);
    }

    CountingAllocator allocator;
    RecordingOwner owner;
    CFFrameworkObject framework{};
};

TEST(RegisterComponentsTest, PassesUidZerosAndFactoryAndReturnsTheBrokersResult) {
    for (int result : {0, 5, -7}) {
        RecordingBroker broker;
        broker.result = result;
        EXPECT_EQ(RegisterComponents(&broker.base), result);
        EXPECT_EQ(broker.calls, 1);
        EXPECT_EQ(broker.uid, 770u);
        EXPECT_EQ(broker.reserved_a, 0u);
        EXPECT_EQ(broker.reserved_b, 0u);
        EXPECT_EQ(broker.factory, &VideoDecompressorComponentQuorvane::CreateComponentInstance);
    }
}

TEST_F(ComponentTest, NewComponentHasItsTableBehindTheInterfaceWord) {
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    VideoDecompressorComponentBase* object = VideoDecompressorComponentBase::FromInterface(component);
    EXPECT_EQ(object->GetUID(), 770u);
    EXPECT_EQ(object->ref_count, 0);
    EXPECT_EQ(object->framework, &framework);
    EXPECT_EQ(component, &object->interface);
    EXPECT_EQ(component->functions, &object->functions);
    EXPECT_EQ(object->functions.Retain, &VideoDecompressorComponentBase::Retain);
    EXPECT_EQ(object->functions.Release, &VideoDecompressorComponentBase::Release);
    EXPECT_EQ(object->functions.CreateDecompressor,
              &VideoDecompressorComponentQuorvane::CreateDecompressor);
    EXPECT_EQ(object->functions.DestroyDecompressor,
              &VideoDecompressorComponentQuorvane::DestroyDecompressor);
    EXPECT_EQ(allocator.live_blocks(), 1u);
    EXPECT_EQ(component->functions->Retain(component), 1);
    EXPECT_EQ(component->functions->Release(component), 0);
}

TEST_F(ComponentTest, RetainRetainReleaseReleaseCountsAndReleasesOnce) {
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    const IVideoDecompressorComponentFunctions* f = component->functions;
    struct Step {
        bool retain;
        int count;
        size_t notices;
    };
    const Step steps[] = {{true, 1, 0}, {true, 2, 0}, {false, 1, 0}, {false, 0, 2}};
    for (const Step& step : steps) {
        int count = step.retain ? f->Retain(component) : f->Release(component);
        EXPECT_EQ(count, step.count);
        EXPECT_EQ(owner.released.size(), step.notices);
    }
    EXPECT_EQ(owner.released, (std::vector<unsigned long>{770, 0}));
    EXPECT_EQ(owner.live_at_notice, 1u);  // told before the component is freed
    EXPECT_EQ(allocator.live_blocks(), 0u);
    EXPECT_EQ(allocator.bad_deletes(), 0u);
}

TEST_F(ComponentTest, WithoutOwnerTheLastReleaseOnlyFrees) {
    framework.owner = nullptr;
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->functions->Retain(component), 1);
    EXPECT_EQ(component->functions->Release(component), 0);
    EXPECT_TRUE(owner.released.empty());
    EXPECT_EQ(allocator.live_blocks(), 0u);
}

TEST_F(ComponentTest, ReleaseBelowZeroDestroysNothing) {
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->functions->Release(component), -1);
    EXPECT_EQ(component->functions->Release(component), -2);
    EXPECT_TRUE(owner.released.empty());
    EXPECT_EQ(allocator.live_blocks(), 1u);
    delete VideoDecompressorComponentBase::FromInterface(component);
    EXPECT_EQ(allocator.live_blocks(), 0u);
}

TEST_F(ComponentTest, FactoryRefusesAndLeavesOutNull) {
    struct Case {
        const char* what;
        bool generic_set;
        unsigned long fail_at;
    };
    const Case cases[] = {
        {"generic functions already set", true, 0},
        {"component allocation fails", false, 1},
    };
    IGenericComponentFunctions* some_table = reinterpret_cast<IGenericComponentFunctions*>(&owner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        allocator.FailAt(c.fail_at);
        IGenericComponentFunctions* generic_functions = c.generic_set ? some_table : nullptr;
        IGenericComponent* out = reinterpret_cast<IGenericComponent*>(&owner);
        EXPECT_EQ(VideoDecompressorComponentQuorvane::CreateComponentInstance(
                      &framework, &generic_functions, &out),
                  -2);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(generic_functions, c.generic_set ? some_table : nullptr);
        EXPECT_EQ(allocator.requests(), c.generic_set ? 0u : 1u);
        EXPECT_EQ(allocator.live_blocks(), 0u);
    }
}

TEST_F(ComponentTest, NullPointersAreHarmless) {
    EXPECT_EQ(VideoDecompressorComponentBase::Retain(nullptr), 0);
    EXPECT_EQ(VideoDecompressorComponentBase::Release(nullptr), 0);
    EXPECT_EQ(VideoDecompressorComponentQuorvane::CreateDecompressor(nullptr, 0), nullptr);
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    size_t live = allocator.live_blocks();
    component->functions->DestroyDecompressor(component, nullptr);
    EXPECT_EQ(allocator.live_blocks(), live);
    delete VideoDecompressorComponentBase::FromInterface(component);
}

TEST_F(ComponentTest, CreateDecompressorGivesAnInstanceThatAnswersSubType2) {
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    const IVideoDecompressorComponentFunctions* f = component->functions;
    EXPECT_EQ(f->Retain(component), 1);
    size_t live = allocator.live_blocks();
    IVideoDecompressorInstance* instance = f->CreateDecompressor(component, 12345);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->functions->CodecSubType(instance, 0), 2);
    auto* object = static_cast<VideoDecompressorInstanceQuorvane*>(
        VideoDecompressorInstanceBase::FromInterface(instance));
    EXPECT_EQ(object->component, VideoDecompressorComponentBase::FromInterface(component));
    // No reference is taken on the component.
    EXPECT_EQ(VideoDecompressorComponentBase::FromInterface(component)->ref_count, 1);
    EXPECT_GT(allocator.live_blocks(), live);
    f->DestroyDecompressor(nullptr, instance);  // the component argument is not needed
    EXPECT_EQ(allocator.live_blocks(), live);
    EXPECT_EQ(f->Release(component), 0);
    EXPECT_EQ(allocator.live_blocks(), 0u);
    EXPECT_EQ(allocator.bad_deletes(), 0u);
}

// Failing each allocation of CreateDecompressor in turn: the instance or its
// adapter missing gives null; a context that cannot be opened still gives a
// working instance (whose adapter then answers 0). Nothing is ever left over.
TEST_F(ComponentTest, CreateDecompressorUnderEachFailedAllocation) {
    IVideoDecompressorComponent* component = Create();
    ASSERT_NE(component, nullptr);
    const IVideoDecompressorComponentFunctions* f = component->functions;
    const size_t live = allocator.live_blocks();

    allocator.FailAt(0);
    IVideoDecompressorInstance* whole = f->CreateDecompressor(component, 0);
    ASSERT_NE(whole, nullptr);
    const unsigned long needed = allocator.requests();
    f->DestroyDecompressor(component, whole);
    ASSERT_GE(needed, 3u);  // instance, adapter, then the context's blocks

    for (unsigned long k = 1; k <= needed; ++k) {
        SCOPED_TRACE(k);
        allocator.FailAt(k);
        IVideoDecompressorInstance* instance = f->CreateDecompressor(component, 0);
        if (k <= 2) {
            EXPECT_EQ(instance, nullptr);
        } else {
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->functions->CodecSubType(instance, 0), 2);
            uint8_t frame[3] = {0, 0, 0};
            EXPECT_EQ(instance->functions->EmbeddedIsKeyFrame(instance, frame, 3, false), 0);
            f->DestroyDecompressor(component, instance);
        }
        EXPECT_EQ(allocator.live_blocks(), live);
        EXPECT_EQ(allocator.bad_deletes(), 0u);
    }
    allocator.FailAt(0);
    delete VideoDecompressorComponentBase::FromInterface(component);
}

}  // namespace
