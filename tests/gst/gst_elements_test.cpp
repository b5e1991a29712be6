// The elements driven in-process: seeking in pull and push mode against a
// straight decode, damaged input in both modes, and the demuxer's frame
// index.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/gst/PipelineRun.h"
#include "tests/gst/Remux.h"
#include "tests/support/ScratchDir.h"

namespace {

using qvgst_test::Picture;
using qvgst_test::RunPipeline;
using qvgst_test::RunResult;
using qvgst_test::Seek;

const std::string kSample = QV_SOURCE_DIR "/samples/astronaut.ivf";
const std::string kSizes = QV_SOURCE_DIR "/tests/streams/sizes.ivf";

std::string DecodeToAppsink(const std::string& path, const std::string& before_demux = "",
                            const std::string& after_demux = "") {
    return "filesrc location=\"" + path + "\" ! " + before_demux + "qvivfdemux ! " + after_demux +
           "qvh3dec ! video/x-raw,format=BGRA ! appsink name=sink";
}

std::string Describe(const RunResult& result) {
    return std::string(result.eos ? "eos" : "") + (result.error ? " error: " : "") +
           result.error_text + (result.timed_out ? " timed out" : "");
}

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- seeking ------------------------------------------------------------

struct SeekCase {
    const char* name;
    const std::string* stream;
    GstClockTime target;
    GstSeekFlags flags;
    size_t first_frame;      // of the straight decode, the first one delivered
    GstClockTime first_pts;  // its timestamp after the seek
};

// Each case in pull mode and in push mode (a queue before the demuxer).
// There the seek becomes a seek in bytes upstream. Made while the demuxer
// has read only the first frames (the sink holds the pipeline at its first
// picture), the demuxer reads on to find the target; with a queue after the
// demuxer as well, it has usually read the whole file by then and finds
// the target among the frames it knows.
enum class SeekMode { kPull, kPush, kPushAhead };

class SeekTest : public ::testing::TestWithParam<std::tuple<SeekCase, SeekMode>> {};

TEST_P(SeekTest, DeliversTheStraightDecodeFromTheRightFrame) {
    const SeekCase& c = std::get<0>(GetParam());
    const SeekMode mode = std::get<1>(GetParam());
    RunResult straight = RunPipeline(DecodeToAppsink(*c.stream));
    ASSERT_TRUE(straight.eos) << Describe(straight);
    ASSERT_GT(straight.pictures.size(), c.first_frame);

    RunResult sought = RunPipeline(
        DecodeToAppsink(*c.stream, mode == SeekMode::kPull ? "" : "queue ! ",
                        mode == SeekMode::kPushAhead ? "queue max-size-buffers=0 ! " : ""),
        Seek{c.target, c.flags});
    ASSERT_TRUE(sought.eos) << Describe(sought);
    ASSERT_EQ(sought.pictures.size(), straight.pictures.size() - c.first_frame);
    EXPECT_EQ(sought.pictures[0].pts, c.first_pts);
    for (size_t n = 0; n < sought.pictures.size(); ++n) {
        const Picture& expected = straight.pictures[c.first_frame + n];
        EXPECT_EQ(sought.pictures[n].pts, expected.pts) << "picture " << n;
        EXPECT_TRUE(sought.pictures[n].bytes == expected.bytes) << "picture " << n;
    }
}

// Shown in test names and failure messages instead of the record's bytes.
void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.name; }

constexpr GstSeekFlags Flags(int flags) { return static_cast<GstSeekFlags>(flags); }
// The timestamp of frame n, as the demuxer rounds it: both streams run at
// 30 frames a second.
GstClockTime FrameTime(uint64_t n) { return gst_util_uint64_scale(n, GST_SECOND, 30); }

// The sample's only key frame is its first; sizes.ivf has key frames 0, 2,
// 5, 7 and 9, and 0.2 s is frame 6.
const SeekCase kSeekCases[] = {
    {"SampleKeyUnit", &kSample, GST_SECOND, Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0,
     0},
    {"SampleAccurate", &kSample, GST_SECOND, Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
     30, GST_SECOND},
    {"SampleNoFlags", &kSample, GST_SECOND, Flags(GST_SEEK_FLAG_FLUSH), 30, GST_SECOND},
    {"SizesKeyUnit", &kSizes, GST_SECOND / 5, Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
     5, FrameTime(5)},
    {"SizesAccurate", &kSizes, GST_SECOND / 5, Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
     6, GST_SECOND / 5},
    {"SizesKeyUnitSnapAfter", &kSizes, GST_SECOND / 5,
     Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_AFTER), 7,
     FrameTime(7)},
    {"SizesToAKeyFrame", &kSizes, FrameTime(7), Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
     7, FrameTime(7)},
};

std::string SeekTestName(const ::testing::TestParamInfo<std::tuple<SeekCase, SeekMode>>& info) {
    static const char* const kModes[] = {"Pull", "Push", "PushAhead"};
    return std::string(std::get<0>(info.param).name) +
           kModes[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SeekTest,
    ::testing::Combine(::testing::ValuesIn(kSeekCases),
                       ::testing::Values(SeekMode::kPull, SeekMode::kPush, SeekMode::kPushAhead)),
    SeekTestName);

// Accurate seeks through GStreamer's Matroska, AVI and QuickTime demuxers
// with our decoder: the pictures from the target on are the straight
// decode's of the same frames in IVF. (decodebin finds these elements by
// itself, pipelines.sh shows; here they are named, so that BGRA can be
// asked for, which a caps filter behind decodebin cannot.)
TEST(SeekTest, ThroughTheContainerDemuxersGivesTheStraightDecode) {
    struct Case {
        const std::string* stream;
        GstClockTime target;
        size_t first_frame;
    };
    const Case cases[] = {{&kSizes, GST_SECOND / 5, 6}, {&kSample, GST_SECOND, 30}};
    struct Container {
        const char* extension;
        const char* demuxer;
    };
    const Container containers[] = {
        {"mkv", "matroskademux"}, {"avi", "avidemux"}, {"mp4", "qtdemux"}};
    for (const Case& c : cases) {
        RunResult straight = RunPipeline(DecodeToAppsink(*c.stream));
        ASSERT_TRUE(straight.eos) << Describe(straight);
        for (const Container& container : containers) {
            const char* extension = container.extension;
            const std::string file = qvtest::ScratchDir() + "/seek." + extension;
            std::string error;
            ASSERT_TRUE(qvgst_test::RemuxIvf(*c.stream, file, &error)) << error;
            RunResult sought = RunPipeline(
                "filesrc location=\"" + file + "\" ! " + container.demuxer +
                    " ! qvh3dec ! video/x-raw,format=BGRA ! appsink name=sink",
                Seek{c.target, Flags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE)});
            ASSERT_TRUE(sought.eos) << extension << ": " << Describe(sought);
            ASSERT_EQ(sought.pictures.size(), straight.pictures.size() - c.first_frame)
                << extension;
            for (size_t n = 0; n < sought.pictures.size(); ++n)
                EXPECT_TRUE(sought.pictures[n].bytes == straight.pictures[c.first_frame + n].bytes)
                    << extension << " picture " << n;
            std::remove(file.c_str());
        }
    }
}

// A push-mode source that cannot seek in bytes (a pipe) refuses the seek
// with a clear result instead of hanging.
TEST(SeekTest, IsRefusedWhereUpstreamCannotSeek) {
    std::vector<char> bytes = ReadFile(kSample);
    ASSERT_FALSE(bytes.empty());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::signal(SIGPIPE, SIG_IGN);  // the pipeline stops before it has read everything
    std::thread writer([&bytes, fd = fds[1]] {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fd);
    });
    std::string pipeline = "fdsrc fd=" + std::to_string(fds[0]) +
                           " ! qvivfdemux ! qvh3dec ! video/x-raw,format=BGRA ! appsink name=sink";
    RunResult result = RunPipeline(pipeline, Seek{GST_SECOND, GST_SEEK_FLAG_FLUSH});
    close(fds[0]);
    writer.join();
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.error_text, "seek refused");
}

// ---- damaged input ------------------------------------------------------

std::string WriteDamaged(const std::vector<char>& bytes, const std::string& name) {
    std::string path = qvtest::ScratchDir() + "/" + name + ".ivf";
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Runs the damaged copy in pull and push mode: each run ends, with EOS or
// with an error that says what went wrong.
void ExpectEnds(const std::vector<char>& bytes, const std::string& name) {
    std::string path = WriteDamaged(bytes, name);
    for (const char* mode : {"", "queue ! "}) {
        RunResult result = RunPipeline(DecodeToAppsink(path, mode), Seek(), 30 * GST_SECOND);
        EXPECT_FALSE(result.timed_out) << name << (*mode ? " push" : " pull");
        EXPECT_TRUE(result.eos || (result.error && !result.error_text.empty()))
            << name << ": " << Describe(result);
    }
    std::remove(path.c_str());
}

TEST(DamagedInput, TruncatedCopiesEnd) {
    std::vector<char> sample = ReadFile(kSample);
    ASSERT_GT(sample.size(), 1000u);
    // Inside the file header, at its end, inside the first frame header and
    // frame, and at points through the stream.
    std::vector<size_t> lengths = {0, 4, 31, 32, 33, 43, 44, 60, 500};
    for (size_t part = 1; part < 8; ++part)
        lengths.push_back(sample.size() * part / 8);
    lengths.push_back(sample.size() - 1);
    for (size_t length : lengths) {
        std::vector<char> cut(sample.begin(), sample.begin() + static_cast<ptrdiff_t>(length));
        ExpectEnds(cut, "cut" + std::to_string(length));
    }
}

TEST(DamagedInput, BitFlippedCopiesEnd) {
    std::vector<char> sample = ReadFile(kSample);
    ASSERT_GT(sample.size(), 1000u);
    // The file header's fields, the first frame's size and timestamp, its
    // picture header, then bytes spread over the frames' data.
    std::vector<size_t> positions = {0, 8, 12, 14, 16, 20, 24, 32, 35, 36, 44, 45, 46, 47, 50};
    for (size_t step = 1; step < 24; ++step)
        positions.push_back(sample.size() * step / 24);
    // The lowest and the highest bit by turns.
    for (size_t n = 0; n < positions.size(); ++n) {
        int bit = n % 2 == 0 ? 0 : 7;
        std::vector<char> flipped = sample;
        flipped[positions[n]] = static_cast<char>(flipped[positions[n]] ^ (1 << bit));
        ExpectEnds(flipped, "flip" + std::to_string(positions[n]) + "_" + std::to_string(bit));
    }
}

TEST(DamagedInput, AnImpossibleFrameSizeIsAClearError) {
    std::vector<char> sample = ReadFile(kSample);
    ASSERT_GT(sample.size(), 48u);
    sample[35] = static_cast<char>(0x7f);  // the first frame claims about 2 GB
    std::string path = WriteDamaged(sample, "huge_frame");
    for (const char* mode : {"", "queue ! "}) {
        RunResult result = RunPipeline(DecodeToAppsink(path, mode));
        EXPECT_TRUE(result.error) << Describe(result);
        EXPECT_NE(result.error_text.find("more than the limit"), std::string::npos)
            << result.error_text;
    }
    std::remove(path.c_str());
}

TEST(DamagedInput, AnotherFourccIsRefusedByName) {
    std::vector<char> sample = ReadFile(kSample);
    sample[8] = 'V';
    std::string path = WriteDamaged(sample, "fourcc");
    RunResult result = RunPipeline(DecodeToAppsink(path));
    EXPECT_TRUE(result.error);
    EXPECT_NE(result.error_text.find("unsupported fourcc"), std::string::npos) << result.error_text;
    std::remove(path.c_str());
}

// Frames that fail are dropped with a warning, and decoding goes on: frame 1
// of sizes.ivf (an inter frame, before the key frame 2) with its start code
// spoiled, or emptied (its IVF size 0, its bytes gone).
TEST(DamagedInput, FailedFramesAreDroppedAndDecodingGoesOn) {
    const std::vector<char> sizes = ReadFile(kSizes);
    const size_t frame1 = 32 + 12 + 1888;  // its IVF frame header
    const size_t frame1_size = 1295;
    ASSERT_GT(sizes.size(), frame1 + 12 + frame1_size);
    std::vector<char> spoiled = sizes;
    spoiled[frame1 + 12] = static_cast<char>(0xff);
    std::vector<char> emptied(sizes.begin(), sizes.begin() + frame1);
    emptied.insert(emptied.end(), 12, 0);
    emptied[frame1 + 4] = 1;  // timestamp 1
    emptied.insert(emptied.end(), sizes.begin() + frame1 + 12 + frame1_size, sizes.end());

    RunResult intact = RunPipeline(DecodeToAppsink(kSizes));
    ASSERT_EQ(intact.pictures.size(), 11u);
    for (const auto& damaged : {std::make_pair("spoiled", spoiled), {"emptied", emptied}}) {
        std::string path = WriteDamaged(damaged.second, damaged.first);
        for (const char* mode : {"", "queue ! "}) {
            RunResult result = RunPipeline(DecodeToAppsink(path, mode));
            ASSERT_TRUE(result.eos) << damaged.first << mode << ": " << Describe(result);
            ASSERT_EQ(result.pictures.size(), 10u) << damaged.first << mode;
            ASSERT_EQ(result.warnings.size(), 1u) << damaged.first << mode;
            EXPECT_NE(result.warnings[0].find("frame 1: "), std::string::npos)
                << result.warnings[0];
            EXPECT_TRUE(result.pictures[0].bytes == intact.pictures[0].bytes);
            for (size_t n = 1; n < result.pictures.size(); ++n)
                EXPECT_TRUE(result.pictures[n].bytes == intact.pictures[n + 1].bytes)
                    << damaged.first << mode << " picture " << n;
        }
        std::remove(path.c_str());
    }
}

// The damaged sample in a pipeline: every frame the decoder drops is a
// warning on the bus that names it (frames 12, 30 and 45; frame 59, cut
// short by the end of the file, is the demuxer's "Truncated IVF stream"),
// within max-errors, and the decoding goes on to the end.
TEST(DamagedInput, EveryDroppedFrameOfTheDamagedSampleIsAWarning) {
    const std::string damaged = QV_SOURCE_DIR "/tests/damaged/astronaut_damaged.ivf";
    RunResult result = RunPipeline(DecodeToAppsink(damaged));
    ASSERT_TRUE(result.eos) << Describe(result);
    EXPECT_EQ(result.pictures.size(), 56u);
    std::vector<std::string> dropped;
    size_t truncated = 0;
    for (const std::string& warning : result.warnings) {
        if (warning.rfind("Dropped a damaged Quorvane frame.", 0) == 0)
            dropped.push_back(warning.substr(warning.find("frame "), 9));
        truncated += warning.rfind("Truncated IVF stream.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(dropped, (std::vector<std::string>{"frame 12:", "frame 30:", "frame 45:"}));
    EXPECT_EQ(truncated, 1u);
}

}  // namespace
