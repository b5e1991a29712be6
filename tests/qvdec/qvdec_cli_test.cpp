// qvdec as a user runs it: the corpus against its expected per-frame MD5,
// the plug-in path against the core path, inputs it must refuse, damaged
// frames and a picture size that changes in mid-stream, on both paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/Md5.h"
#include "tests/qvdec/QvdecHarness.h"

#ifdef QVDEC_TEST_PNG
#include <png.h>
#endif

namespace qvdec_test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Field `key` of a per-frame MD5 line.
std::string Field(const std::string& line, const std::string& key) {
    size_t at = line.find(key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 1;
    return line.substr(at, line.find(' ', at) - at);
}

struct Decoded {
    int status = -1;
    std::vector<std::string> log;
    std::string output;  // the output file's path
};

// qvdec INPUT -q -o OUTPUT [extra...]; OUTPUT is a fresh file named `name`.
Decoded Decode(const std::string& input, const std::string& name,
               std::vector<std::string> extra = {}) {
    Decoded d;
    d.output = TempPath(name);
    std::vector<std::string> args = {input, "-q", "-o", d.output};
    args.insert(args.end(), extra.begin(), extra.end());
    RunResult r = RunQvdec(args);
    d.status = r.status;
    d.log = r.LogLines();
    return d;
}

std::vector<std::string> FrameMd5Lines(const std::string& input,
                                       std::vector<std::string> extra = {}) {
    return SplitLines(ReadText(Decode(input, "f.framemd5", extra).output));
}

std::string StreamOf(const std::string& name, const Frames& frames, int width = 0,
                     int height = 0) {
    std::string path = TempPath(name + ".ivf");
    WriteIvf(path, frames, width, height);
    return path;
}

std::string Md5Of(const uint8_t* data, size_t size) {
    qv::Md5 md5;
    md5.Update(data, size);
    return md5.FinalHex();
}

size_t YuvSize(size_t width, size_t height) {
    return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

std::vector<std::string> WithPlugin(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--plugin", PluginLibrary()});
    return extra;
}

// What the plug-in path must give for `input`: the core path's BGRA output,
// cut into the pictures of the frames that decoded (sizes from the core
// path's per-frame lines), and each frame's line as the plug-in path
// writes it.
struct Expectation {
    std::vector<uint8_t> bgra;
    std::vector<std::string> plugin_lines;
};

Expectation FromCorePath(const std::string& input) {
    Expectation e;
    e.bgra = ReadBytes(Decode(input, "core.bgra").output);
    size_t at = 0;
    for (const std::string& line : FrameMd5Lines(input)) {
        std::string size = Field(line, "size");
        bool ok = Field(line, "status") == "0";
        std::string md5 = "-";
        if (ok) {
            size_t bytes = 4 * std::stoul(size) * std::stoul(size.substr(size.find('x') + 1));
            if (at + bytes > e.bgra.size()) {
                ADD_FAILURE() << input << ": core BGRA output too short";
                return e;
            }
            md5 = Md5Of(e.bgra.data() + at, bytes);
            at += bytes;
        }
        e.plugin_lines.push_back("frame=" + Field(line, "frame") + " status=" +
                                 (ok ? "0" : "failed") + " size=" + size +
                                 " type=" + Field(line, "type") + " md5=" + md5);
    }
    EXPECT_EQ(at, e.bgra.size()) << input;
    return e;
}

TEST(QvdecCorpus, FrameMd5EqualsTheExpectedFiles) {
    std::vector<CorpusStream> corpus = Corpus();
    ASSERT_FALSE(corpus.empty()) << "no streams in tests/streams";
    for (const CorpusStream& s : corpus) {
        std::vector<std::string> expected = SplitLines(ReadText(s.expected));
        ASSERT_FALSE(expected.empty()) << s.expected;
        Decoded d = Decode(s.stream, "corpus.framemd5");
        EXPECT_EQ(SplitLines(ReadText(d.output)), expected) << s.name;
        bool any_failed = false;
        for (const std::string& line : expected)
            any_failed |= Field(line, "status") != "0";
        EXPECT_EQ(d.status, any_failed ? 2 : 0) << s.name;
    }
}

// Inputs that cannot be decoded at all: one line saying why, status 1. An
// input that ends inside its last frame is a damaged last frame: the frames
// before it are written, it is reported and fails (status 2).
TEST(QvdecInput, RefusedWithOneLineAndStatus1OrCutShortWithStatus2) {
    Frames good = {IntraFrame(64, 48), IntraFrame(64, 48, 1)};
    std::string ivf = StreamOf("good", good, 64, 48);
    std::vector<uint8_t> bytes = ReadBytes(ivf);

    std::vector<uint8_t> fourcc = bytes;
    fourcc[8] = 'X';
    std::string wrong_fourcc = TempPath("fourcc.ivf");
    WriteBytes(wrong_fourcc, fourcc);

    std::string short_header = TempPath("short_header.ivf");
    WriteBytes(short_header, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));

    // Both frames, then 5 bytes of a third frame's 12-byte header.
    std::vector<uint8_t> cut = bytes;
    cut.insert(cut.end(), {9, 0, 0, 0, 0});
    std::string cut_frame_header = TempPath("cut_frame_header.ivf");
    WriteBytes(cut_frame_header, cut);

    std::string empty = TempPath("empty.ivf");
    WriteBytes(empty, {});
    // One frame, then 2 bytes of the next one's 4-byte length.
    std::string raw = TempPath("cut.raw");
    WriteRaw(raw, {good[0]});
    std::vector<uint8_t> raw_bytes = ReadBytes(raw);
    raw_bytes.insert(raw_bytes.end(), {2, 0});
    WriteBytes(raw, raw_bytes);

    // The file header alone.
    std::string header_only = TempPath("header_only.ivf");
    WriteBytes(header_only, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 32));
    // The second frame's data cut off after 3 bytes.
    std::string cut_data = TempPath("cut_data.ivf");
    WriteBytes(cut_data, std::vector<uint8_t>(bytes.begin(),
                                              bytes.begin() + 32 + 12 + good[0].size() + 12 + 3));

    struct Case {
        std::string input;
        const char* says;
        int status;
        size_t frames_written;
        size_t log_lines;
    };
    const Case cases[] = {
        {TempPath("missing.ivf"), "cannot open", 1, 0, 1},
        {::testing::TempDir(), "cannot read", 1, 0, 1},
        {empty, "is empty", 1, 0, 1},
        {wrong_fourcc, "unsupported fourcc 'XVH3'", 1, 0, 1},
        {short_header, "truncated IVF file header", 1, 0, 1},
        {header_only, "the stream holds no frames", 1, 0, 1},
        {cut_frame_header, "truncated IVF frame header at frame 2", 2, 3, 2},
        {cut_data, "truncated IVF frame data (3 of", 2, 2, 2},
        {raw, "truncated frame length at frame 1", 2, 2, 2},
    };
    for (const Case& c : cases) {
        Decoded d = Decode(c.input, "refused.framemd5");
        EXPECT_EQ(d.status, c.status) << c.input;
        ASSERT_EQ(d.log.size(), c.log_lines) << c.input;
        EXPECT_TRUE(Contains(d.log[0], c.says)) << d.log[0];
        std::vector<std::string> lines = SplitLines(ReadText(d.output));
        EXPECT_EQ(lines.size(), c.frames_written) << c.input;
        if (c.status == 2 && !lines.empty()) {
            EXPECT_EQ(Field(lines.back(), "md5"), "-") << c.input;
        }
    }
}

TEST(QvdecInput, RawFramesDecodeLikeIvf) {
    Frames frames = {IntraFrame(48, 32), IntraFrame(48, 32, 2), IntraFrame(33, 17)};
    std::string raw = TempPath("frames.raw");
    WriteRaw(raw, frames);
    std::vector<std::string> from_raw = FrameMd5Lines(raw);
    EXPECT_EQ(from_raw.size(), 3u);
    EXPECT_EQ(from_raw, FrameMd5Lines(StreamOf("frames", frames)));
}

// A frame that fails is reported with its number and reason, gets its line
// with "-", and the frames after it decode as if it had not been there.
TEST(QvdecDamage, FailedFramesAreReportedAndDecodingGoesOn) {
    Frames clean;
    for (int i = 0; i < 5; ++i)
        clean.push_back(IntraFrame(64, 48, i));
    std::vector<std::string> clean_lines = FrameMd5Lines(StreamOf("clean", clean));
    ASSERT_EQ(clean_lines.size(), 5u);

    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        const char* status;
        const char* says;
    };
    std::vector<uint8_t> truncated = clean[2];
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> no_start = clean[2];
    no_start[1] = 0xff;
    const Case cases[] = {
        {"truncated", truncated, "4", "frame 2: truncated data"},
        {"no_start", no_start, "12", "frame 2: invalid code"},
        {"empty", {}, "12", "frame 2: invalid code"},
    };
    for (const Case& c : cases) {
        Frames damaged = clean;
        damaged[2] = c.frame;
        std::string input = StreamOf(c.name, damaged);
        Decoded d = Decode(input, "damaged.framemd5");
        EXPECT_EQ(d.status, 2) << c.name;
        ASSERT_EQ(d.log.size(), 1u) << c.name;
        EXPECT_TRUE(Contains(d.log[0], c.says)) << d.log[0];
        std::vector<std::string> lines = SplitLines(ReadText(d.output));
        ASSERT_EQ(lines.size(), 5u) << c.name;
        EXPECT_EQ(Field(lines[2], "status"), c.status) << lines[2];
        EXPECT_EQ(Field(lines[2], "md5"), "-") << lines[2];
        for (size_t i : {0u, 1u, 3u, 4u})
            EXPECT_EQ(lines[i], clean_lines[i]) << c.name;
        // The picture outputs leave the failed frame out.
        Decoded yuv = Decode(input, "damaged.yuv");
        EXPECT_EQ(yuv.status, 2);
        EXPECT_EQ(ReadBytes(yuv.output).size(), 4 * YuvSize(64, 48)) << c.name;
    }
}

// A header announcing a size no decoder can be opened for costs that frame
// alone (status 1); the next frame decodes as the first frame of a stream.
TEST(QvdecDamage, UnopenableSizeCostsOneFrame) {
    Frames frames = {IntraFrame(64, 48), HeaderOnlyFrame(5000, 100), IntraFrame(64, 48, 3)};
    Decoded d = Decode(StreamOf("unopenable", frames), "unopenable.framemd5");
    EXPECT_EQ(d.status, 2);
    ASSERT_EQ(d.log.size(), 1u);
    EXPECT_TRUE(Contains(d.log[0], "frame 1: cannot open a decoder for 5000x100")) << d.log[0];
    std::vector<std::string> lines = SplitLines(ReadText(d.output));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "frame=1 status=1 size=5000x100 type=I md5=-");
    std::vector<std::string> alone = FrameMd5Lines(StreamOf("alone", {frames[2]}));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(Field(lines[2], "md5"), Field(alone[0], "md5"));
    EXPECT_EQ(Field(lines[2], "status"), "0");
}

// A frame whose decoder cannot be opened right after another such frame
// (the plug-in then holds no decoder to ask for a size) is still reported
// with its header's size and type on the plug-in path, as on the core path.
TEST(QvdecPlugin, UnopenableFramesInARowKeepTheirHeaderSizeAndType) {
    Frames frames = {IntraFrame(64, 48), HeaderOnlyFrame(5000, 100), HeaderOnlyFrame(4100, 16),
                     HeaderOnlyFrame(6000, 7), IntraFrame(64, 48, 3)};
    std::string input = StreamOf("unopenable_run", frames);
    std::vector<std::string> core = FrameMd5Lines(input);
    std::vector<std::string> plugin = FrameMd5Lines(input, WithPlugin());
    ASSERT_EQ(core.size(), 5u);
    ASSERT_EQ(plugin.size(), 5u);
    const char* sizes[] = {"64x48", "5000x100", "4100x16", "6000x7", "64x48"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(Field(plugin[i], "size"), sizes[i]) << plugin[i];
        EXPECT_EQ(Field(plugin[i], "type"), "I") << plugin[i];
        EXPECT_EQ(Field(plugin[i], "size"), Field(core[i], "size"));
        EXPECT_EQ(Field(plugin[i], "type"), Field(core[i], "type"));
        EXPECT_EQ(Field(plugin[i], "status"), i == 0 || i == 4 ? "0" : "failed");
    }
}

// Through the plug-in every stream gives the core path's BGRA conversion,
// frame for frame, in each output that holds BGRA.
TEST(QvdecPlugin, EqualsTheCorePathBgraOnTheCorpus) {
    std::vector<CorpusStream> corpus = Corpus();
    ASSERT_FALSE(corpus.empty());
    for (const CorpusStream& s : corpus) {
        Expectation want = FromCorePath(s.stream);
        ASSERT_FALSE(want.bgra.empty()) << s.name;
        Decoded bgra = Decode(s.stream, "plugin.bgra", WithPlugin());
        EXPECT_EQ(bgra.status, 0) << s.name;
        EXPECT_TRUE(bgra.log.empty()) << s.name << ": " << bgra.log[0];
        EXPECT_TRUE(ReadBytes(bgra.output) == want.bgra) << s.name;
        EXPECT_EQ(FrameMd5Lines(s.stream, WithPlugin()), want.plugin_lines) << s.name;
        EXPECT_EQ(ReadText(Decode(s.stream, "plugin.md5", WithPlugin()).output),
                  Md5Of(want.bgra.data(), want.bgra.size()) + "\n")
            << s.name;
    }
}

// A frame the plug-in refuses has the status word "failed", is reported,
// and the frames after it decode as on the core path. That includes headers
// announcing sizes beyond the decoder's limit, for which qvdec makes no
// pixel buffer and the plug-in fails to open a decoder.
TEST(QvdecPlugin, FailedFramesSayFailedAndDecodingGoesOn) {
    Frames clean;
    for (int i = 0; i < 5; ++i)
        clean.push_back(IntraFrame(64, 48, i));
    std::vector<uint8_t> truncated = clean[2];
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", truncated, "frame 2: the plug-in could not decode the frame"},
        {"empty", {}, "frame 2: the plug-in could not decode the frame"},
        {"unopenable", HeaderOnlyFrame(5000, 100), "frame 2: the frame announces 5000x100"},
        {"oversized", HeaderOnlyFrame(64, 4097), "frame 2: the frame announces 64x4097"},
    };
    for (const Case& c : cases) {
        Frames damaged = clean;
        damaged[2] = c.frame;
        std::string input = StreamOf(c.name, damaged);
        Expectation want = FromCorePath(input);
        Decoded d = Decode(input, "plugin.framemd5", WithPlugin());
        EXPECT_EQ(d.status, 2) << c.name;
        ASSERT_EQ(d.log.size(), 1u) << c.name;
        EXPECT_TRUE(Contains(d.log[0], c.says)) << d.log[0];
        std::vector<std::string> lines = SplitLines(ReadText(d.output));
        EXPECT_EQ(lines, want.plugin_lines) << c.name;
        ASSERT_EQ(lines.size(), 5u) << c.name;
        EXPECT_EQ(Field(lines[2], "status"), "failed");
        EXPECT_EQ(Field(lines[2], "md5"), "-");
        EXPECT_EQ(Field(lines[4], "status"), "0");
        EXPECT_TRUE(ReadBytes(Decode(input, "plugin.bgra", WithPlugin()).output) == want.bgra)
            << c.name;
    }
}

// Outputs the plug-in cannot feed, and libraries that are no plug-in: one
// line saying why, status 1.
TEST(QvdecPlugin, RefusedWithOneLineAndStatus1) {
    std::string input = StreamOf("one", {IntraFrame(32, 32)});
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {WithPlugin({"-o", TempPath("p.y4m")}), "y4m output needs the decoded samples"},
        {WithPlugin({"--muxer", "yuv", "-o", TempPath("p.raw")}), "yuv output needs"},
        {{"--plugin=" + TempPath("none.so"), "--muxer", "null"}, "cannot load the plug-in"},
        {{"--plugin", "libm.so.6", "--muxer", "null"},
         "'libm.so.6' has no RegisterComponents entry"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {input, "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = RunQvdec(args);
        EXPECT_EQ(r.status, 1) << c.says;
        ASSERT_EQ(r.LogLines().size(), 1u) << c.says;
        EXPECT_TRUE(Contains(r.log, c.says)) << r.log;
    }
}

class QvdecSizeChange : public ::testing::Test {
protected:
    void SetUp() override {
        frames_ = {IntraFrame(176, 144), IntraFrame(176, 144, 1), IntraFrame(64, 48),
                   IntraFrame(64, 48, 2), IntraFrame(33, 17)};
        input_ = StreamOf("size_change", frames_, 176, 144);
    }
    Frames frames_;
    std::string input_;
};

TEST_F(QvdecSizeChange, Y4mStopsNamingTheFrameAndBothSizes) {
    Decoded d = Decode(input_, "change.y4m");
    EXPECT_EQ(d.status, 1);
    ASSERT_EQ(d.log.size(), 2u);
    EXPECT_TRUE(Contains(d.log[0], "frame 2")) << d.log[0];
    EXPECT_TRUE(Contains(d.log[0], "from 176x144 to 64x48")) << d.log[0];
    // What came before the change is kept, and the run says so.
    EXPECT_EQ(d.log[1], "qvdec: stopped early: '" + d.output +
                            "' keeps the complete pictures before the failure");
    std::string header = "YUV4MPEG2 W176 H144 F30:1 Ip A1:1 C420jpeg\n";
    EXPECT_EQ(ReadBytes(d.output).size(), header.size() + 2 * (6 + YuvSize(176, 144)));
}

// yuv, png and framemd5 carry on, and each frame after a change decodes as
// it does in a stream of its own size.
TEST_F(QvdecSizeChange, OtherOutputsCarryOn) {
    Decoded yuv = Decode(input_, "change.yuv");
    EXPECT_EQ(yuv.status, 0);
    EXPECT_TRUE(yuv.log.empty());
    EXPECT_EQ(ReadBytes(yuv.output).size(),
              2 * YuvSize(176, 144) + 2 * YuvSize(64, 48) + YuvSize(33, 17));

    std::vector<std::string> lines = FrameMd5Lines(input_);
    ASSERT_EQ(lines.size(), 5u);
    const char* sizes[] = {"176x144", "176x144", "64x48", "64x48", "33x17"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Field(lines[i], "size"), sizes[i]);
        std::vector<std::string> alone = FrameMd5Lines(StreamOf("alone", {frames_[i]}));
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(Field(lines[i], "md5"), Field(alone[0], "md5")) << "frame " << i;
    }
}

// Through the plug-in a size change is the adapter's business: each frame
// comes out at its own size, as the core path's BGRA.
TEST_F(QvdecSizeChange, PluginPathFollowsIt) {
    Expectation want = FromCorePath(input_);
    Decoded d = Decode(input_, "change.framemd5", WithPlugin());
    EXPECT_EQ(d.status, 0);
    std::vector<std::string> lines = SplitLines(ReadText(d.output));
    EXPECT_EQ(lines, want.plugin_lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Field(lines[2], "size"), "64x48");
    EXPECT_EQ(Field(lines[4], "size"), "33x17");
}

TEST_F(QvdecSizeChange, SkipAndLimitSelectFrames) {
    std::vector<std::string> all = FrameMd5Lines(input_);
    ASSERT_EQ(all.size(), 5u);
    struct Case {
        std::vector<std::string> args;
        size_t first, count;
    };
    const Case cases[] = {
        {{"--limit", "2"}, 0, 2},
        {{"--skip", "3"}, 3, 2},
        {{"--skip=1", "--limit=3"}, 1, 3},
        {{"--skip", "9"}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = FrameMd5Lines(input_, c.args);
        std::vector<std::string> want(all.begin() + static_cast<long>(c.first),
                                      all.begin() + static_cast<long>(c.first + c.count));
        EXPECT_EQ(got, want) << c.args[0];
    }
}

// y4m frames are the yuv output's pictures, after the stream header and a
// FRAME line each; md5 is the digest of exactly those pictures.
TEST(QvdecOutputs, Y4mYuvAndMd5Agree) {
    Frames frames = {IntraFrame(35, 21), IntraFrame(35, 21, 4), IntraFrame(35, 21, 5)};
    std::string input = StreamOf("three", frames);
    std::vector<uint8_t> yuv = ReadBytes(Decode(input, "three.yuv").output);
    ASSERT_EQ(yuv.size(), 3 * YuvSize(35, 21));

    std::vector<uint8_t> y4m = ReadBytes(Decode(input, "three.y4m").output);
    std::string header = "YUV4MPEG2 W35 H21 F30:1 Ip A1:1 C420jpeg\n";
    std::vector<uint8_t> expected(header.begin(), header.end());
    size_t picture = YuvSize(35, 21);
    for (size_t i = 0; i < 3; ++i) {
        for (char ch : std::string("FRAME\n"))
            expected.push_back(static_cast<uint8_t>(ch));
        expected.insert(expected.end(), yuv.begin() + static_cast<long>(i * picture),
                        yuv.begin() + static_cast<long>((i + 1) * picture));
    }
    EXPECT_EQ(y4m, expected);

    EXPECT_EQ(ReadText(Decode(input, "three.md5").output),
              Md5Of(yuv.data(), yuv.size()) + "\n");
    std::vector<std::string> lines = FrameMd5Lines(input);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Field(lines[1], "md5"), Md5Of(yuv.data() + picture, picture));
}

#ifdef QVDEC_TEST_PNG
// Reads a PNG back as BGRA with libpng's own reader.
std::vector<uint8_t> PngAsBgra(const std::string& path, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return pixels;
    }
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        ADD_FAILURE() << path << ": " << image.message;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

// One file per decoded frame, named by the frame's number, holding the same
// pixels as the bgra output; a failed frame leaves a gap in the numbers.
TEST(QvdecOutputs, PngFilesHoldTheBgraPictures) {
    Frames frames = {IntraFrame(35, 21), {}, IntraFrame(64, 48, 3)};
    std::string input = StreamOf("png", frames);
    std::vector<uint8_t> bgra = ReadBytes(Decode(input, "png.bgra").output);
    ASSERT_EQ(bgra.size(), 4u * (35 * 21 + 64 * 48));
    std::string dir = TempPath("png_dir") + "/";
    RunResult r = RunQvdec({input, "-q", "-o", dir + "frame_%03d.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(ReadBytes(dir + "frame_001.png").empty());
    int width = 0, height = 0;
    std::vector<uint8_t> first = PngAsBgra(dir + "frame_000.png", &width, &height);
    EXPECT_EQ(width, 35);
    EXPECT_EQ(height, 21);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), bgra.begin()));
    std::vector<uint8_t> last = PngAsBgra(dir + "frame_002.png", &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), bgra.begin() + 4 * 35 * 21));
    EXPECT_EQ(first.size() + last.size(), bgra.size());
}
#endif
#ifndef QVDEC_TEST_PNG_OUTPUT
TEST(QvdecOutputs, PngRefusedWithoutLibdeflate) {
    std::string input = StreamOf("png", {IntraFrame(16, 16)});
    RunResult r = RunQvdec({input, "-q", "-o", TempPath("f_%d.png")});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.LogLines().size(), 1u);
    EXPECT_TRUE(Contains(r.log, "built without libdeflate")) << r.log;
}
#endif

}  // namespace
}  // namespace qvdec_test
