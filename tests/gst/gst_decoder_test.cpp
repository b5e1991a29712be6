// qvh3dec alone in a GstHarness: frames pushed in by hand, so that flushes,
// size changes, failing frames and output formats meet the decoder exactly
// when a test wants them.
#include <gst/check/gstharness.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Ivf.h"
#include "tests/gst/PipelineRun.h"
#include "tools/common/FileSink.h"

namespace {

struct Frame {
    std::vector<uint8_t> data;
    uint64_t timestamp = 0;
    bool key = false;
};

// The frames of sizes.ivf: key frames 0, 2, 5, 7 and 9, a new size at each.
std::vector<Frame> SizesFrames() {
    const bool keys[] = {true, false, true, false, false, true, false, true, false, true, false};
    qv::IvfReader reader;
    std::vector<Frame> frames;
    std::string error;
    if (!qv::OpenFileReader(QV_SOURCE_DIR "/tests/streams/sizes.ivf", &reader, &error))
        return frames;
    Frame frame;
    while (reader.ReadFrame(&frame.data, &frame.timestamp) == qv::IvfStatus::kOk) {
        frame.key = frames.size() < 11 && keys[frames.size()];
        frames.push_back(frame);
    }
    return frames;
}

class Harness {
public:
    explicit Harness(const char* output_caps) {
        qvgst_test::InitGStreamer();
        harness_ = gst_harness_new("qvh3dec");
        gst_harness_set_src_caps_str(harness_, "video/x-quorvane");
        gst_harness_set_sink_caps_str(harness_, output_caps);
    }
    ~Harness() { gst_harness_teardown(harness_); }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    GstElement* element() { return harness_->element; }

    GstFlowReturn Push(const Frame& frame) {
        GstBuffer* buffer = gst_buffer_new_memdup(frame.data.data(), frame.data.size());
        GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(frame.timestamp, GST_SECOND, 30);
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
        if (!frame.key)
            GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        return gst_harness_push(harness_, buffer);
    }

    void Flush() {
        gst_harness_push_event(harness_, gst_event_new_flush_start());
        gst_harness_push_event(harness_, gst_event_new_flush_stop(TRUE));
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_harness_push_event(harness_, gst_event_new_segment(&segment));
    }

    // The pictures the decoder has output so far, as bytes.
    std::vector<std::vector<uint8_t>> Pictures() {
        std::vector<std::vector<uint8_t>> pictures;
        while (GstBuffer* buffer = gst_harness_try_pull(harness_)) {
            std::vector<uint8_t> bytes(gst_buffer_get_size(buffer));
            gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
            pictures.push_back(bytes);
            gst_buffer_unref(buffer);
        }
        return pictures;
    }

    // Width and height of every caps event the decoder has sent.
    std::vector<std::string> CapsSeen() {
        std::vector<std::string> seen;
        while (GstEvent* event = gst_harness_try_pull_event(harness_)) {
            if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                const GstStructure* s = gst_caps_get_structure(caps, 0);
                int width = 0, height = 0;
                gst_structure_get_int(s, "width", &width);
                gst_structure_get_int(s, "height", &height);
                seen.push_back(std::string(gst_structure_get_string(s, "format")) + " " +
                               std::to_string(width) + "x" + std::to_string(height));
            }
            gst_event_unref(event);
        }
        return seen;
    }

private:
    GstHarness* harness_;
};

TEST(Decoder, RenegotiatesAtEverySizeChange) {
    std::vector<Frame> frames = SizesFrames();
    ASSERT_EQ(frames.size(), 11u);
    Harness harness("video/x-raw,format=BGRA");
    for (const Frame& frame : frames)
        ASSERT_EQ(harness.Push(frame), GST_FLOW_OK);
    std::vector<std::string> expected = {"BGRA 128x96", "BGRA 160x120", "BGRA 320x240",
                                         "BGRA 300x20", "BGRA 16x16"};
    EXPECT_EQ(harness.CapsSeen(), expected);
    std::vector<std::vector<uint8_t>> pictures = harness.Pictures();
    ASSERT_EQ(pictures.size(), 11u);
    EXPECT_EQ(pictures[0].size(), 128u * 96 * 4);
    EXPECT_EQ(pictures[10].size(), 16u * 16 * 4);
}

TEST(Decoder, GivesI420UnlessAskedForBgra) {
    std::vector<Frame> frames = SizesFrames();
    ASSERT_FALSE(frames.empty());
    for (const char* caps : {"video/x-raw", "video/x-raw,format=BGRx"}) {
        Harness harness(caps);
        ASSERT_EQ(harness.Push(frames[0]), GST_FLOW_OK);
        std::vector<std::string> seen = harness.CapsSeen();
        ASSERT_EQ(seen.size(), 1u) << caps;
        EXPECT_EQ(seen[0], std::string(caps) == "video/x-raw" ? "I420 128x96" : "BGRx 128x96");
    }
}

// After a flush the decoder's reference picture is not the one the next
// delta frames were coded against: they are dropped up to the next key frame.
TEST(Decoder, RestartsAtTheNextKeyFrameAfterAFlush) {
    std::vector<Frame> frames = SizesFrames();
    ASSERT_EQ(frames.size(), 11u);
    Harness straight("video/x-raw,format=BGRA");
    for (const Frame& frame : frames)
        ASSERT_EQ(straight.Push(frame), GST_FLOW_OK);
    std::vector<std::vector<uint8_t>> all = straight.Pictures();
    ASSERT_EQ(all.size(), 11u);

    Harness flushed("video/x-raw,format=BGRA");
    ASSERT_EQ(flushed.Push(frames[0]), GST_FLOW_OK);
    ASSERT_EQ(flushed.Push(frames[1]), GST_FLOW_OK);
    flushed.Flush();
    for (size_t n = 3; n < 11; ++n)
        ASSERT_EQ(flushed.Push(frames[n]), GST_FLOW_OK);
    std::vector<std::vector<uint8_t>> pictures = flushed.Pictures();
    // 0 and 1 before the flush; 3 and 4 dropped; 5 to 10 after it.
    ASSERT_EQ(pictures.size(), 8u);
    EXPECT_TRUE(pictures[0] == all[0]);
    EXPECT_TRUE(pictures[1] == all[1]);
    for (size_t n = 5; n < 11; ++n)
        EXPECT_TRUE(pictures[n - 3] == all[n]) << n;
}

// The decoder claims the generic caps of GStreamer's demuxers for our
// stream only, never for another fourcc or codec ID in the same form.
TEST(Decoder, ClaimsOnlyOurStreamInTheDemuxersGenericCaps) {
    qvgst_test::InitGStreamer();
    GstElementFactory* factory = gst_element_factory_find("qvh3dec");
    ASSERT_NE(factory, nullptr);
    struct Case {
        const char* caps;
        bool ours;
    };
    const Case cases[] = {
        {"video/x-quorvane, width=(int)352, height=(int)288", true},
        {"video/x-avi-unknown, fourcc=(int)860378705, width=(int)352", true},
        {"video/x-unknown, codec-id=(string)V_QUORVANE, width=(int)352", true},
        {"video/x-unknown, codec-id=(string)V_MS/VFW/FOURCC, fourcc=(string)QVH3", true},
        {"video/x-gst-fourcc-QVH3, width=(int)352", true},
        {"video/x-avi-unknown, fourcc=(int)808466521", false},
        {"video/x-unknown, codec-id=(string)V_MS/VFW/FOURCC, fourcc=(string)XVID", false},
        {"video/x-unknown, codec-id=(string)V_OTHER", false},
        {"video/x-unknown, codec-id=(string)V_MS/VFW/FOURCC", false},
        {"video/x-gst-fourcc-QVH4", false},
        {"video/x-h263", false},
    };
    for (const Case& c : cases) {
        GstCaps* caps = gst_caps_from_string(c.caps);
        ASSERT_NE(caps, nullptr) << c.caps;
        // What decodebin asks of a factory for fixed caps: that they are a
        // subset of its sink template.
        EXPECT_EQ(gst_element_factory_can_sink_all_caps(factory, caps) == TRUE, c.ours) << c.caps;
        gst_caps_unref(caps);
    }
    gst_object_unref(factory);
}

// The element's "stats" field `name`.
guint64 Stat(GstElement* element, const char* name) {
    GstStructure* stats = nullptr;
    g_object_get(element, "stats", &stats, nullptr);
    guint64 value = G_MAXUINT64;
    if (stats != nullptr)
        gst_structure_get_uint64(stats, name, &value);
    if (stats != nullptr)
        gst_structure_free(stats);
    return value;
}

// The texts of the warnings and errors on `bus`, each prefixed with its kind.
std::vector<std::string> Messages(GstBus* bus) {
    std::vector<std::string> texts;
    while (GstMessage* message = gst_bus_pop(bus)) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING)
            gst_message_parse_warning(message, &error, &debug);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
            gst_message_parse_error(message, &error, &debug);
        if (error != nullptr)
            texts.push_back(std::string(GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR
                                            ? "error: "
                                            : "warning: ") +
                            error->message + " " + (debug != nullptr ? debug : ""));
        g_clear_error(&error);
        g_free(debug);
        gst_message_unref(message);
    }
    return texts;
}

// A frame that fails is dropped with a warning on the bus that names it and
// counts in "stats"; max-errors failures in a row end the stream with an
// error.
TEST(Decoder, CountsFailedFramesAgainstMaxErrors) {
    std::vector<Frame> frames = SizesFrames();
    ASSERT_FALSE(frames.empty());
    Frame broken = frames[0];
    broken.data.assign(broken.data.size(), 0xff);  // no start code
    Harness harness("video/x-raw,format=BGRA");
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(harness.element(), bus);
    g_object_set(harness.element(), "max-errors", 2, nullptr);
    ASSERT_EQ(harness.Push(frames[0]), GST_FLOW_OK);
    EXPECT_EQ(Stat(harness.element(), "dropped"), 0u);
    EXPECT_EQ(harness.Push(broken), GST_FLOW_OK);
    EXPECT_EQ(harness.Push(broken), GST_FLOW_OK);
    EXPECT_EQ(harness.Push(broken), GST_FLOW_ERROR);
    EXPECT_EQ(harness.Pictures().size(), 1u);
    EXPECT_EQ(Stat(harness.element(), "dropped"), 3u);
    EXPECT_EQ(Stat(harness.element(), "concealed"), 0u);
    std::vector<std::string> messages = Messages(bus);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("warning: Dropped a damaged Quorvane frame.", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("frame 1:"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("frame 2:"), std::string::npos) << messages[1];
    EXPECT_EQ(messages[2].rfind("error: ", 0), 0u) << messages[2];
    gst_element_set_bus(harness.element(), nullptr);
    gst_object_unref(bus);
}

// The luma rows [first, first + count) of an I420 picture `width` wide.
std::vector<uint8_t> LumaRows(const std::vector<uint8_t>& picture, int width, int first,
                              int count) {
    const auto begin = picture.begin() + static_cast<ptrdiff_t>(first) * width;
    if (picture.size() < static_cast<size_t>(first + count) * static_cast<size_t>(width))
        return {};
    return std::vector<uint8_t>(begin, begin + static_cast<ptrdiff_t>(count) * width);
}

// With "conceal" set a failed frame is pushed instead of dropped: a frame cut
// short keeps the macroblocks decoded before the cut (the first row equals
// the undamaged decode) and shows the reference picture in the rest (the
// last row equals frame 0's); a frame without its start code repeats the
// previous picture. Off, the default, both are dropped.
TEST(Decoder, ConcealsFailedFramesOnlyWhenAsked) {
    std::vector<Frame> frames = SizesFrames();
    ASSERT_GE(frames.size(), 2u);
    const int kWidth = 128, kHeight = 96;  // frames 0 and 1
    Harness straight("video/x-raw,format=I420");
    ASSERT_EQ(straight.Push(frames[0]), GST_FLOW_OK);
    ASSERT_EQ(straight.Push(frames[1]), GST_FLOW_OK);
    const std::vector<std::vector<uint8_t>> undamaged = straight.Pictures();
    ASSERT_EQ(undamaged.size(), 2u);

    Frame cut = frames[1];
    cut.data.resize(cut.data.size() / 2);
    Frame headless = frames[1];
    headless.data[0] = headless.data[1] = 0xff;
    struct Case {
        const char* what;
        const Frame* damaged;
        const std::vector<uint8_t>* first_row;  // the picture's first macroblock row as in
        const std::vector<uint8_t>* last_row;   // this picture; its last row as in this one
    };
    const Case cases[] = {
        {"cut short", &cut, &undamaged[1], &undamaged[0]},
        {"start code lost", &headless, &undamaged[0], &undamaged[0]},
    };
    for (const Case& c : cases) {
        for (bool conceal : {false, true}) {
            Harness harness("video/x-raw,format=I420");
            gboolean initially = TRUE;
            g_object_get(harness.element(), "conceal", &initially, nullptr);
            EXPECT_FALSE(initially);
            g_object_set(harness.element(), "conceal", conceal ? TRUE : FALSE, nullptr);
            ASSERT_EQ(harness.Push(frames[0]), GST_FLOW_OK);
            ASSERT_EQ(harness.Push(*c.damaged), GST_FLOW_OK) << c.what;
            std::vector<std::vector<uint8_t>> pictures = harness.Pictures();
            ASSERT_EQ(pictures.size(), conceal ? 2u : 1u) << c.what;
            EXPECT_EQ(Stat(harness.element(), "concealed"), conceal ? 1u : 0u) << c.what;
            EXPECT_EQ(Stat(harness.element(), "dropped"), conceal ? 0u : 1u) << c.what;
            EXPECT_TRUE(pictures[0] == undamaged[0]) << c.what;
            if (!conceal)
                continue;
            const std::vector<uint8_t>& shown = pictures[1];
            ASSERT_EQ(shown.size(), undamaged[0].size()) << c.what;
            EXPECT_TRUE(LumaRows(shown, kWidth, 0, 16) == LumaRows(*c.first_row, kWidth, 0, 16))
                << c.what;
            EXPECT_TRUE(LumaRows(shown, kWidth, kHeight - 16, 16) ==
                        LumaRows(*c.last_row, kWidth, kHeight - 16, 16))
                << c.what;
        }
    }
    // The cut frame's first row differs between the two pictures, so the
    // comparisons above tell a kept row from a copied one.
    EXPECT_FALSE(LumaRows(undamaged[1], kWidth, 0, 16) == LumaRows(undamaged[0], kWidth, 0, 16));
}

}  // namespace
