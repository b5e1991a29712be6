// The decompressor instance: its host table, forwarding to the adapter, and
// what it owns.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plugin/plumeviddec_quorvane.h"
#include "tests/host/TestFrames.h"
#include "tests/host/TestRecords.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Builds the component through CreateComponentInstance on a counting allocator, so a test can
// measure what an instance adds and whether it gives it all back. The destructor runs after the
// test body and expects zero live blocks, so a test that leaves an instance undestroyed fails
// there even if its own checks passed.
class InstanceTest : public ::testing::Test {
protected:
    InstanceTest() {
        framework.owner = nullptr;
        framework.allocator = allocator.get();
        IGenericComponentFunctions* generic_functions = nullptr;
        IGenericComponent* out = nullptr;
        VideoDecompressorComponentQuorvane::CreateComponentInstance(&framework,
                                                                    &generic_functions, &out);
        component = AsVideoDecompressorComponent(out);
        // Pairs with the Release in the destructor. After that single Release the component's own
        // blocks must be back as well.
        component->functions->Retain(component);
        // Taken once the component exists and before there is an instance. Tests compare against
        // this baseline and not against zero, because the component stays alive until the fixture
        // goes.
        component_blocks = allocator.live_blocks();
    }
    ~InstanceTest() override {
        component->functions->Release(component);
        EXPECT_EQ(allocator.live_blocks(), 0u);
        EXPECT_EQ(allocator.bad_deletes(), 0u);
    }

    // Goes through the component's function table, as a host would. The tests check the result for
    // null and hand the instance back through Destroy.
    IVideoDecompressorInstance* NewInstance() {
        return component->functions->CreateDecompressor(component, 0);
    }
    void Destroy(IVideoDecompressorInstance* instance) {
        component->functions->DestroyDecompressor(component, instance);
    }
    // Recovers the C++ object behind the interface pointer, for tests that compare an instance's
    // component with it or call Initialize by hand.
    VideoDecompressorComponentBase* ComponentObject() {
        return VideoDecompressorComponentBase::FromInterface(component);
    }

    CountingAllocator allocator;
    CFFrameworkObject framework{};
    IVideoDecompressorComponent* component = nullptr;
    size_t component_blocks = 0;
};

// Every table entry, called with the given instance pointer and records that
// would succeed on a working instance with a decoded 128 x 96 picture.
struct TableCall {
    const char* name;
    // The table and the instance are separate arguments, so a test can take the table from a live
    // instance and still pass a null instance pointer.
    std::function<int(const IVideoDecompressorInstanceFunctions*, IVideoDecompressorInstance*)> call;
};

// The order matters when the calls run in sequence on one instance: DecompressFrame stands ahead
// of the four blits because they read the picture it decodes. On a fresh instance the blits would
// otherwise have nothing to show.
std::vector<TableCall> AllTableCalls() {
    // Static, like the pixel buffers below, because the returned lambdas run after this function
    // has ended. Statics also need no capture, so the capture lists can stay empty.
    static const std::vector<uint8_t> frame = BuildTestFrame(TestPictureOfCode(kSize128x96));
    // BlitTo32 and BlitTo16 pass 4 in their records, which is the number of elements in each of
    // these buffers. Change the two together.
    static uint32_t pixel32[4];
    static uint16_t pixel16[4];
    return {
        {"CodecSubType",
         [](auto f, auto i) { return f->CodecSubType(i, 0); }},
        {"EmbeddedIsKeyFrame",
         [](auto f, auto i) { return f->EmbeddedIsKeyFrame(i, frame.data(), frame.size(), false); }},
        {"DecompressFrame",
         [](auto f, auto i) {
             DecodeCall call(frame, true);
             return f->DecompressFrame(i, &call.record);
         }},
        {"BlitTo32",
         [](auto f, auto i) {
             IVideoBlitTo32Struct r{0, 0, 4, pixel32};
             return f->BlitTo32(i, &r);
         }},
        {"BlitTo32Single",
         [](auto f, auto i) {
             IVideoBlitTo32SingleStruct r{0, 0, pixel32};
             return f->BlitTo32Single(i, &r);
         }},
        {"BlitTo16",
         [](auto f, auto i) {
             IVideoBlitTo16Struct r{0, 0, 4, pixel16, 5};
             return f->BlitTo16(i, &r);
         }},
        {"BlitTo16Single",
         [](auto f, auto i) {
             IVideoBlitTo16SingleStruct r{0, 0, pixel16, 5};
             return f->BlitTo16Single(i, &r);
         }},
        {"FlushAfterSeek", [](auto f, auto i) { return f->FlushAfterSeek(i); }},
        {"GetFrameDimensions",
         [](auto f, auto i) {
             DecodeCall call(WithPrefix(0x10, frame), false);
             return f->GetFrameDimensions(i, &call.record);
         }},
    };
}

TEST_F(InstanceTest, TableHoldsTheNineEntriesInOrderAndFourNullWords) {
    IVideoDecompressorInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    // FromInterface yields the base class, and the downcast holds because this component creates
    // Quorvane instances. The checks that follow show that the host's pointer is the interface
    // member inside the object, and that the function table lives in the object too.
    auto* object = static_cast<VideoDecompressorInstanceQuorvane*>(
        VideoDecompressorInstanceBase::FromInterface(instance));
    EXPECT_EQ(instance, &object->interface);
    EXPECT_EQ(instance->functions, &object->functions);
    EXPECT_EQ(object->component, ComponentObject());
    EXPECT_NE(object->decompressor, nullptr);
    using Q = VideoDecompressorInstanceQuorvane;
    const IVideoDecompressorInstanceFunctions& t = object->functions;
    EXPECT_EQ(t.CodecSubType, &Q::CodecSubType);
    EXPECT_EQ(t.EmbeddedIsKeyFrame, &Q::EmbeddedIsKeyFrame);
    EXPECT_EQ(t.DecompressFrame, &Q::DecompressFrame);
    EXPECT_EQ(t.BlitTo32, &Q::BlitTo32);
    EXPECT_EQ(t.BlitTo32Single, &Q::BlitTo32Single);
    EXPECT_EQ(t.BlitTo16, &Q::BlitTo16);
    EXPECT_EQ(t.BlitTo16Single, &Q::BlitTo16Single);
    EXPECT_EQ(t.FlushAfterSeek, &Q::FlushAfterSeek);
    EXPECT_EQ(t.GetFrameDimensions, &Q::GetFrameDimensions);
    for (QVReservedEntry entry : t.reserved)
        EXPECT_EQ(entry, nullptr);
    Destroy(instance);
}

// Uses the table of a working instance and valid records, so the null pointer is the one thing
// wrong. EntriesForwardToTheAdapter shows that the same calls give nonzero on a real instance,
// except FlushAfterSeek, which answers 0 there as well; for that entry the test shows just that a
// null instance is tolerated.
TEST_F(InstanceTest, EveryEntryAnswersZeroForANullInstance) {
    IVideoDecompressorInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    for (const TableCall& c : AllTableCalls()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(instance->functions, nullptr), 0);
    }
    Destroy(instance);
}

TEST_F(InstanceTest, EveryEntryAnswersZeroWithoutAdapter) {
    // Built by hand, since the test needs to keep an object whose Initialize failed. Its own block
    // must be allocated before FailAt is armed, or that request would be the one to fail.
    auto* object = new (allocator.get()) VideoDecompressorInstanceQuorvane();
    ASSERT_NE(object, nullptr);
    allocator.FailAt(1);  // the adapter's memory
    EXPECT_EQ(object->Initialize(ComponentObject()), -2);
    // Disarms the failure before the calls below, so that their zeros come from the absent adapter
    // and not from another refused allocation.
    allocator.FailAt(0);
    EXPECT_EQ(object->decompressor, nullptr);
    // The one extra block is the object itself: the failed Initialize must leave nothing else
    // allocated.
    EXPECT_EQ(allocator.live_blocks(), component_blocks + 1);
    for (const TableCall& c : AllTableCalls()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(object->interface.functions, &object->interface), 0);
    }
    // This object did not come from CreateDecompressor, so it is deleted here through its base
    // class and is not passed to Destroy.
    delete static_cast<VideoDecompressorInstanceBase*>(object);
    EXPECT_EQ(allocator.live_blocks(), component_blocks);
}

// The table entries answer what the adapter answers for the same call, on
// two fresh objects fed the same sequence; only FlushAfterSeek differs.
TEST_F(InstanceTest, EntriesForwardToTheAdapter) {
    IVideoDecompressorInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    std::optional<QuorvaneVideoDecompressor> adapter;
    adapter.emplace(allocator.get());

    struct AdapterCall {
        const char* name;
        std::function<int(QuorvaneVideoDecompressor&)> call;
    };
    static const std::vector<uint8_t> frame = BuildTestFrame(TestPictureOfCode(kSize128x96));
    uint32_t p32[4];
    uint16_t p16[4];
    // Must list the calls in the same order as AllTableCalls. The loop pairs the two lists by
    // index and compares just their lengths, so a swapped entry would be checked against the wrong
    // call.
    const AdapterCall adapter_calls[] = {
        {"CodecSubType", [](auto& a) { return a.CodecSubType(0); }},
        {"EmbeddedIsKeyFrame",
         [](auto& a) { return a.EmbeddedIsKeyFrame(frame.data(), frame.size(), false); }},
        {"DecompressFrame",
         [](auto& a) {
             DecodeCall call(frame, true);
             return a.DecompressFrame(&call.record);
         }},
        {"BlitTo32",
         [&](auto& a) {
             IVideoBlitTo32Struct r{0, 0, 4, p32};
             return a.BlitTo32(&r);
         }},
        {"BlitTo32Single",
         [&](auto& a) {
             IVideoBlitTo32SingleStruct r{0, 0, p32};
             return a.BlitTo32Single(&r);
         }},
        {"BlitTo16",
         [&](auto& a) {
             IVideoBlitTo16Struct r{0, 0, 4, p16, 5};
             return a.BlitTo16(&r);
         }},
        {"BlitTo16Single",
         [&](auto& a) {
             IVideoBlitTo16SingleStruct r{0, 0, p16, 5};
             return a.BlitTo16Single(&r);
         }},
        {"FlushAfterSeek", [](auto& a) { return a.FlushAfterSeek(); }},
        {"GetFrameDimensions",
         [](auto& a) {
             DecodeCall call(WithPrefix(0x10, frame), false);
             return a.GetFrameDimensions(&call.record);
         }},
    };
    std::vector<TableCall> table_calls = AllTableCalls();
    ASSERT_EQ(table_calls.size(), std::size(adapter_calls));
    // Each step runs on both objects before the next one starts, which keeps their states alike:
    // by the time the blits are reached, both have decoded the same frame.
    for (size_t i = 0; i < table_calls.size(); ++i) {
        SCOPED_TRACE(table_calls[i].name);
        int through_table = table_calls[i].call(instance->functions, instance);
        int direct = adapter_calls[i].call(*adapter);
        // The table entry reports 0 although the adapter's own call reports 1, so equality cannot
        // be asked for here.
        if (std::string(table_calls[i].name) == "FlushAfterSeek") {
            EXPECT_EQ(through_table, 0);
            EXPECT_EQ(direct, 1);
        } else {
            EXPECT_EQ(through_table, direct);
            // Equality alone would also hold if both sides failed with 0. Requiring nonzero shows
            // that the calls did their work.
            EXPECT_NE(through_table, 0);
        }
    }
    // Index 0 was covered by the loop. Index 1 gives -1, which a caller can tell from the 0 that a
    // null instance answers.
    EXPECT_EQ(instance->functions->CodecSubType(instance, 1), -1);
    adapter.reset();
    Destroy(instance);
}

TEST_F(InstanceTest, DestroyClosesTheContextAndReturnsEveryBlock) {
    IVideoDecompressorInstance* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    // After a size change the instance holds a context of another size.
    DecodeCall call(BuildTestFrame(TestPictureOfCode(kSize176x144)), true);
    ASSERT_EQ(instance->functions->DecompressFrame(instance, &call.record), 1);
    // The object is one block and the adapter is at least one more, so a count above two shows
    // that context memory is held too. Without this the check after Destroy could pass with no
    // context ever opened.
    ASSERT_GT(allocator.live_blocks(), component_blocks + 2);
    Destroy(instance);
    EXPECT_EQ(allocator.live_blocks(), component_blocks);
    EXPECT_EQ(allocator.bad_deletes(), 0u);
}

// The two instances get different sizes and different colour shifts, 1 and 4, so a picture or
// context shared between them would show up as a wrong pixel.
TEST_F(InstanceTest, InstancesAreIndependent) {
    IVideoDecompressorInstance* a = NewInstance();
    IVideoDecompressorInstance* b = NewInstance();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const TestPicture pa = TestPictureOfCode(kSize176x144, kPictureIntra, 1);
    const TestPicture pb = TestPictureOfCode(kSize128x96, kPictureIntra, 4);
    DecodeCall ca(BuildTestFrame(pa), true);
    DecodeCall cb(BuildTestFrame(pb), true);
    ASSERT_EQ(a->functions->DecompressFrame(a, &ca.record), 1);
    ASSERT_EQ(b->functions->DecompressFrame(b, &cb.record), 1);
    uint32_t pixel = 0;
    // Column 17, row 3 lies inside both the 176 x 144 and the 128 x 96 picture, so one record
    // serves both instances. Its pixel is overwritten by each call.
    IVideoBlitTo32SingleStruct at{17, 3, &pixel};
    ASSERT_EQ(a->functions->BlitTo32Single(a, &at), 1);
    EXPECT_EQ(pixel, TestColourAt(pa, 17, 3).argb);
    ASSERT_EQ(b->functions->BlitTo32Single(b, &at), 1);
    EXPECT_EQ(pixel, TestColourAt(pb, 17, 3).argb);
    // Destroying the first instance must leave the second one's picture readable.
    Destroy(a);
    ASSERT_EQ(b->functions->BlitTo32Single(b, &at), 1);
    EXPECT_EQ(pixel, TestColourAt(pb, 17, 3).argb);
    Destroy(b);
}

}  // namespace
