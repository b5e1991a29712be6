// The host's records field by field, as the host guide's tables state them:
// which fields a call needs, which it can leave out (null or 0) and which it
// ignores, and what a null or out-of-range value gets. Every case goes
// through the instance table a host holds.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "plugin/plumeviddec_quorvane.h"
#include "tests/host/TestFrames.h"
#include "tests/host/TestRecords.h"
#include "tests/support/CountingAllocator.h"

namespace {

// A 128 x 96 intra picture (the instance's first decoder size) whose pixel
// (17, 3) is green; before any picture the blits give opaque black there.
const TestPicture kPicture = TestPictureOfCode(kSize128x96, kPictureIntra, 3);
constexpr uint32_t kNoPicture = 0xFF000000u;
constexpr uint32_t kUnset = 7;  // a size no call stores

class HostRecordsTest : public ::testing::Test {
protected:
    HostRecordsTest() {
        IGenericComponentFunctions* generic_functions = nullptr;
        IGenericComponent* out = nullptr;
        VideoDecompressorComponentQuorvane::CreateComponentInstance(&framework, &generic_functions,
                                                                    &out);
        component = AsVideoDecompressorComponent(out);
        component->functions->Retain(component);
        instance = component->functions->CreateDecompressor(component, 0);
        f = instance->functions;
    }
    ~HostRecordsTest() override {
        component->functions->DestroyDecompressor(component, instance);
        component->functions->Release(component);
        EXPECT_EQ(allocator.live_blocks(), 0u);
        EXPECT_EQ(allocator.bad_deletes(), 0u);
    }

    uint32_t PixelShown() {
        uint32_t pixel = 0;
        IVideoBlitTo32SingleStruct at{17, 3, &pixel};
        EXPECT_EQ(f->BlitTo32Single(instance, &at), 1);
        return pixel;
    }
    void DecodePicture() {
        DecodeCall call(BuildTestFrame(kPicture), true);
        ASSERT_EQ(f->DecompressFrame(instance, &call.record), 1);
    }

    CountingAllocator allocator;
    // The component keeps using the framework object: it lives as long.
    CFFrameworkObject framework{nullptr, allocator.get()};
    IVideoDecompressorComponent* component = nullptr;
    IVideoDecompressorInstance* instance = nullptr;
    const IVideoDecompressorInstanceFunctions* f = nullptr;
};

// How a case changes the host's call: the record and, when it wants pixels,
// the image behind it. The call starts embedded, without pixels, with both
// sizes at kUnset and the flag true.
using Edit = std::function<void(DecodeCall&, std::vector<uint8_t>&)>;

void WantPixels(DecodeCall& call, std::vector<uint8_t>& image) { call.WantPixels(image, 128, 96); }

struct DecodeCase {
    const char* what;
    Edit edit;
    int result;
    bool decoded;  // the picture is current afterwards
    // Sizes afterwards: the frame's (128 x 96), kUnset, or as the case left
    // them (the expected ones).
    uint32_t width;
    uint32_t height;
    bool flag;  // the host's flag afterwards
};

TEST_F(HostRecordsTest, DecodeRecordFieldByField) {
    const std::vector<uint8_t> frame = BuildTestFrame(kPicture);
    const DecodeCase cases[] = {
        // Required: data and data_size (null data claiming bytes is refused).
        {"null data", [](DecodeCall& c, auto&) { c.record.data = nullptr; }, 0, false, kUnset,
         kUnset, true},
        {"null data with a prefix",
         [](DecodeCall& c, auto&) {
             c.record.data = nullptr;
             c.record.embedded = false;
         },
         0, false, kUnset, kUnset, true},
        {"data_size 0 with a prefix",
         [](DecodeCall& c, auto&) {
             c.record.data_size = 0;
             c.record.embedded = false;
         },
         0, false, kUnset, kUnset, true},
        {"data_size 0, embedded: a header that cannot be read",
         [](DecodeCall& c, auto&) { c.record.data_size = 0; }, 0, false, 0, 0, false},
        {"null data of data_size 0, embedded: the same",
         [](DecodeCall& c, auto&) {
             c.record.data = nullptr;
             c.record.data_size = 0;
         },
         0, false, 0, 0, false},
        {"data_size cut inside the macroblocks",
         [](DecodeCall& c, auto&) { c.record.data_size = 12; }, 0, false, 128, 96, false},
        // Optional: every out-pointer, the deblocking request and pixels.
        {"everything optional left out",
         [](DecodeCall& c, auto&) {
             c.record.height_ptr = nullptr;
             c.record.width_ptr = nullptr;
             c.record.flag_ptr = nullptr;
         },
         1, true, kUnset, kUnset, true},
        {"null height_ptr without pixels",
         [](DecodeCall& c, auto&) { c.record.height_ptr = nullptr; }, 1, true, 128, kUnset, false},
        {"null width_ptr without pixels",
         [](DecodeCall& c, auto&) { c.record.width_ptr = nullptr; }, 1, true, kUnset, 96, false},
        {"null flag_ptr", [](DecodeCall& c, auto&) { c.record.flag_ptr = nullptr; }, 1, true, 128,
         96, true},
        {"deblocking request", [](DecodeCall& c, auto&) { c.record.deblocking = 6; }, 1, true, 128,
         96, false},
        {"negative deblocking request", [](DecodeCall& c, auto&) { c.record.deblocking = -1; }, 1,
         true, 128, 96, false},
        {"without pixels, row_bytes is not read",
         [](DecodeCall& c, auto&) { c.record.row_bytes = -5; }, 1, true, 128, 96, false},
        // Ignored: the reserved words.
        {"reserved words set",
         [](DecodeCall& c, auto&) {
             c.record.reserved_0 = 0xFFFFFFFFu;
             c.record.reserved_8 = 0xFFFFFFFFu;
             c.record.reserved_17[0] = c.record.reserved_17[2] = 0xFF;
             c.record.reserved_24 = 0xFFFFFFFFu;
             c.record.reserved_28 = 0xFFFFFFFFu;
         },
         1, true, 128, 96, false},
        // With pixels: the expected sizes and row_bytes are required.
        {"pixels", WantPixels, 1, true, 128, 96, false},
        {"pixels, null height_ptr",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.height_ptr = nullptr;
         },
         0, false, 128, 96, false},
        {"pixels, null width_ptr",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.width_ptr = nullptr;
         },
         0, false, 128, 96, false},
        {"pixels, expected size not the frame's",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.width = 176;
             c.height = 144;
         },
         0, false, 176, 144, false},
        {"pixels, row_bytes 4 x width",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.row_bytes = 4 * 128;
         },
         1, true, 128, 96, false},
        {"pixels, row_bytes 1 below 4 x width",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.row_bytes = 4 * 128 - 1;
         },
         0, false, 128, 96, false},
        {"pixels, row_bytes 0",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.row_bytes = 0;
         },
         0, false, 128, 96, false},
        {"pixels, bottom-up row_bytes",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.row_bytes = -4 * 128;
         },
         0, false, 128, 96, false},
        {"pixels, row_bytes INT32_MIN",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.row_bytes = INT32_MIN;
         },
         0, false, 128, 96, false},
        {"pixels, every out-pointer null",
         [](DecodeCall& c, auto& image) {
             WantPixels(c, image);
             c.record.height_ptr = nullptr;
             c.record.width_ptr = nullptr;
             c.record.flag_ptr = nullptr;
         },
         0, false, 128, 96, true},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance per case, so that "decoded" is this call's.
        IVideoDecompressorInstance* fresh = component->functions->CreateDecompressor(component, 0);
        ASSERT_NE(fresh, nullptr);
        std::swap(fresh, instance);
        DecodeCall call(frame, true);
        call.width = call.height = kUnset;
        std::vector<uint8_t> image;
        c.edit(call, image);
        const std::vector<uint8_t> image_before = image;
        EXPECT_EQ(f->DecompressFrame(instance, &call.record), c.result);
        EXPECT_EQ(PixelShown(), c.decoded ? TestColourAt(kPicture, 17, 3).argb : kNoPicture);
        EXPECT_EQ(call.width, c.width);
        EXPECT_EQ(call.height, c.height);
        EXPECT_EQ(call.flag, c.flag);
        if (call.record.pixels != nullptr) {
            if (c.decoded)
                EXPECT_TRUE(ImageShows(image, call.record.row_bytes, kPicture));
            else
                EXPECT_EQ(image, image_before);
        }
        std::swap(fresh, instance);
        component->functions->DestroyDecompressor(component, fresh);
    }
}

// A frame with its prefix byte reaches the same rules; the prefix is the only
// difference.
TEST_F(HostRecordsTest, PrefixedFrameWithEveryOutPointerNullDecodes) {
    DecodeCall call(WithPrefix(0x10, BuildTestFrame(kPicture)), false);
    call.record.height_ptr = nullptr;
    call.record.width_ptr = nullptr;
    call.record.flag_ptr = nullptr;
    EXPECT_EQ(f->DecompressFrame(instance, &call.record), 1);
    EXPECT_EQ(PixelShown(), TestColourAt(kPicture, 17, 3).argb);
    EXPECT_EQ(call.record.data, call.bytes.data() + 1);
}

TEST_F(HostRecordsTest, NullRecordsAreRefused) {
    // (Null data claiming bytes is refused by DecodeRecordFieldByField.)
    EXPECT_EQ(f->DecompressFrame(instance, nullptr), 0);
    EXPECT_EQ(f->GetFrameDimensions(instance, nullptr), 0);
    EXPECT_EQ(f->BlitTo32(instance, nullptr), 0);
    EXPECT_EQ(f->BlitTo32Single(instance, nullptr), 0);
    EXPECT_EQ(f->BlitTo16(instance, nullptr), 0);
    EXPECT_EQ(f->BlitTo16Single(instance, nullptr), 0);
    // EmbeddedIsKeyFrame takes no record: null data holds no bytes, and a
    // header that cannot be read counts as a key frame.
    EXPECT_EQ(f->EmbeddedIsKeyFrame(instance, nullptr, 40, false), 1);
}

// GetFrameDimensions reads data, data_size, embedded and the two size
// pointers; it ignores everything else, the flag included.
TEST_F(HostRecordsTest, DimensionRecordFieldByField) {
    const std::vector<uint8_t> prefixed = WithPrefix(0x10, BuildTestFrame(kPicture));
    const struct {
        const char* what;
        std::function<void(DecodeCall&)> edit;
        int result;
        uint32_t width;
        uint32_t height;
    } cases[] = {
        {"as a host sends it", [](DecodeCall&) {}, 1, 128, 96},
        {"null data", [](DecodeCall& c) { c.record.data = nullptr; }, 0, kUnset, kUnset},
        {"null data of data_size 0",
         [](DecodeCall& c) {
             c.record.data = nullptr;
             c.record.data_size = 0;
         },
         0, kUnset, kUnset},
        {"data_size 0", [](DecodeCall& c) { c.record.data_size = 0; }, 0, kUnset, kUnset},
        {"prefix byte below 16", [](DecodeCall& c) { c.bytes[0] = 0x0F; }, 0, kUnset, kUnset},
        {"embedded", [](DecodeCall& c) { c.record.embedded = true; }, 0, kUnset, kUnset},
        {"only the header after the prefix", [](DecodeCall& c) { c.record.data_size = 11; }, 1, 128,
         96},
        {"prefix byte only: a header that cannot be read",
         [](DecodeCall& c) { c.record.data_size = 1; }, 1, 0, 0},
        {"null height_ptr", [](DecodeCall& c) { c.record.height_ptr = nullptr; }, 1, 128, kUnset},
        {"null width_ptr", [](DecodeCall& c) { c.record.width_ptr = nullptr; }, 1, kUnset, 96},
        {"both size pointers null",
         [](DecodeCall& c) {
             c.record.height_ptr = nullptr;
             c.record.width_ptr = nullptr;
         },
         1, kUnset, kUnset},
        {"pixels, row_bytes, deblocking and flag are not read",
         [](DecodeCall& c) {
             static uint8_t pixel[4];
             c.record.pixels = pixel;
             c.record.row_bytes = -1;
             c.record.deblocking = 4;
             c.record.flag_ptr = nullptr;
         },
         1, 128, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DecodeCall call(prefixed, false);
        call.width = call.height = kUnset;
        c.edit(call);
        const IVideoDecompressDataStruct before = call.record;
        EXPECT_EQ(f->GetFrameDimensions(instance, &call.record), c.result);
        EXPECT_EQ(call.width, c.width);
        EXPECT_EQ(call.height, c.height);
        EXPECT_TRUE(call.flag);
        EXPECT_EQ(call.record.data, before.data);
        EXPECT_EQ(call.record.data_size, before.data_size);
    }
    // Nothing was decoded by any of them.
    EXPECT_EQ(PixelShown(), kNoPicture);
}

// The four blit records after a 128 x 96 picture: x, y, count and dest are
// required, format is optional (everything but 5 and 6 is RGB555).
TEST_F(HostRecordsTest, BlitRecordsFieldByField) {
    DecodePicture();
    const TestColour& colour = TestColourAt(kPicture, 17, 3);
    const struct {
        const char* what;
        int32_t x, y, count;
        bool dest;
        int32_t format;
        int result;
    } cases[] = {
        {"in the picture", 17, 3, 2, true, 5, 1},
        {"null dest", 17, 3, 2, false, 5, 0},
        {"negative x", -1, 3, 2, true, 5, 0},
        {"negative y", 17, -1, 2, true, 5, 0},
        {"x at the width", 128, 3, 1, true, 5, 0},
        {"y at the height", 17, 96, 1, true, 5, 0},
        {"run past the right edge", 127, 3, 2, true, 5, 0},
        {"count 0", 17, 3, 0, true, 5, 0},
        {"negative count", 17, 3, -3, true, 5, 0},
        {"count INT32_MAX", 17, 3, INT32_MAX, true, 5, 0},
        {"format 6", 17, 3, 2, true, 6, 1},
        {"format 0 is RGB555", 17, 3, 2, true, 0, 1},
        {"format -1 is RGB555", 17, 3, 2, true, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs take count; single pixels take x and y alone, so the count
        // cases give them the run's answer only where x and y decide it.
        const bool single_applies = c.count == 1 || c.count == 2;
        const int single_result = c.count == 2 && c.x == 127 ? 1 : c.result;
        uint32_t d32[3] = {1, 1, 1};
        uint16_t d16[3] = {1, 1, 1};
        IVideoBlitTo32Struct run32{c.x, c.y, c.count, c.dest ? d32 : nullptr};
        EXPECT_EQ(f->BlitTo32(instance, &run32), c.result);
        EXPECT_EQ(d32[0], c.result ? colour.argb : 1u);
        EXPECT_EQ(d32[2], 1u);
        IVideoBlitTo16Struct run16{c.x, c.y, c.count, c.dest ? d16 : nullptr, c.format};
        EXPECT_EQ(f->BlitTo16(instance, &run16), c.result);
        EXPECT_EQ(d16[0], c.result ? Expected16(colour, c.format) : 1u);
        EXPECT_EQ(d16[2], 1u);
        if (!single_applies)
            continue;
        uint32_t s32 = 1;
        uint16_t s16 = 1;
        IVideoBlitTo32SingleStruct one32{c.x, c.y, c.dest ? &s32 : nullptr};
        IVideoBlitTo16SingleStruct one16{c.x, c.y, c.dest ? &s16 : nullptr, c.format};
        EXPECT_EQ(f->BlitTo32Single(instance, &one32), single_result);
        EXPECT_EQ(f->BlitTo16Single(instance, &one16), single_result);
        if (single_result == 1 && c.x == 17) {
            EXPECT_EQ(s32, colour.argb);
            EXPECT_EQ(s16, Expected16(colour, c.format));
        }
    }
}

}  // namespace
