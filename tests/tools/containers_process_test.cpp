// Containers through the built programs: the sample and the corpus stored in
// Matroska, AVI and MP4 decode to the pictures of their IVF files; qvenc
// writes all three; inputs of other kinds are named; damaged containers are
// refused with nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/Container.h"
#include "formats/ContainerWriter.h"
#include "tests/support/IvfStream.h"
#include "tests/support/Mp4Fixture.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/ProcessRunner.h"

namespace qv_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using Stream = qvtest::IvfStream;

Stream ReadIvf(const std::string& path) { return qvtest::ReadIvfStream(path); }

// At the IVF header's rate, 30 frames a second where it has none.
Bytes Store(qv::ContainerFormat format, const Stream& s) {
    // Rate and scale get their defaults separately, so a header with both at zero is stored as
    // 30/1.
    qv::VideoStreamInfo info;
    info.rate = s.header.rate != 0 ? s.header.rate : 30;
    info.scale = s.header.scale != 0 ? s.header.scale : 1;
    return qvtest::StoreIvfStream(format, s, info);
}

// Returns the path so that a call can stand where a file name is wanted. The stream is closed on
// return, so a program started next finds all the bytes.
std::string Put(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Decodes to one checksum text on standard output, which lets the tests compare whole decodes as
// strings without keeping any pictures.
ProcessResult FrameMd5(const std::string& input) {
    return RunProgram(Qvdec(), {input, "-q", "--muxer", "framemd5", "-o", "-"});
}

// Looks for the words that sanitizer reports put on standard error. In a build without sanitizers
// it has nothing to find and holds.
bool Clean(const std::string& err) {
    return err.find("Sanitizer") == std::string::npos && err.find("runtime error") == std::string::npos;
}

// The sample comes first, then the .ivf files directly in the corpus folder, in whatever order the
// file system lists them.
std::vector<std::string> CorpusAndSample() {
    std::vector<std::string> paths = {std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf"};
    for (const auto& entry : fs::directory_iterator(std::string(QV_SOURCE_DIR) + "/tests/streams"))
        if (entry.path().extension() == ".ivf")
            paths.push_back(entry.path().string());
    return paths;
}

// The IVF file's own decode is the reference for both text and exit status. Comparing with its
// status rather than 0 means that a stream which qvdec reports on must be reported on alike from
// each container.
TEST(Containers, SampleAndCorpusDecodeAlikeInEveryContainer) {
    const std::string dir = qvtest::FreshScratchDir("containers_round_trip");
    for (const std::string& ivf : CorpusAndSample()) {
        const Stream s = ReadIvf(ivf);
        const std::string name = fs::path(ivf).stem().string();
        const ProcessResult want = FrameMd5(ivf);
        // Without this, two decodes that both wrote nothing would count as equal.
        ASSERT_FALSE(want.out.empty()) << ivf << ": " << want.err;
        // The MP4 comes from the fixture with its default options: three samples a chunk, moov
        // after mdat, and 90000 / 3000 = 30 frames a second whatever the IVF header says. A stream
        // with another rate must still give the same text.
        std::vector<std::pair<std::string, Bytes>> files = {
            {name + ".avi", Store(qv::ContainerFormat::kAvi, s)},
            {name + ".mp4", qvtest::MakeMp4(s.frames, s.keys, s.header.width, s.header.height)},
        };
        if (qv::MatroskaAvailable())
            files.push_back({name + ".mkv", Store(qv::ContainerFormat::kMatroska, s)});
        for (const auto& file : files) {
            ProcessResult got = FrameMd5(Put(dir + "/" + file.first, file.second));
            EXPECT_EQ(got.status, want.status) << file.first << ": " << got.err;
            EXPECT_EQ(got.out, want.out) << file.first;
        }
    }
}

// A small Y4M clip: a gradient that moves a little every picture.
Bytes Clip(int width, int height, int frames) {
    std::string head = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                       " F25:1 C420jpeg\n";
    Bytes bytes(head.begin(), head.end());
    // Each chroma plane has half the width and height, rounded up for odd sizes. For 48x32 that is
    // 24 * 16 = 384 bytes beside 1536 of luma.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    for (int f = 0; f < frames; ++f) {
        for (char c : std::string("FRAME\n"))
            bytes.push_back(static_cast<uint8_t>(c));
        // Luma grows by 3 a column, 1 a row and 2 a picture, modulo 256. In a 48x32 clip the last
        // sample of picture 8 is 47 * 3 + 31 + 16 = 188, so nothing wraps there.
        for (int i = 0; i < width * height; ++i)
            bytes.push_back(static_cast<uint8_t>(i % width * 3 + i / width + f * 2));
        // Both chroma planes in one go, flat, and one step brighter with each picture.
        bytes.insert(bytes.end(), 2 * chroma, static_cast<uint8_t>(120 + f));
    }
    return bytes;
}

// Encodes one clip into each container and checks three things: the bytes are of the expected
// kind, the decoded pictures are the same in all of them, and the frame rate survives.
TEST(Containers, QvencWritesEveryContainerAlike) {
    const std::string dir = qvtest::FreshScratchDir("qvenc_containers");
    const std::string clip = Put(dir + "/clip.y4m", Clip(48, 32, 9));
    struct Case {
        std::vector<std::string> args;
        std::string output;
        qv::FileKind kind;
    };
    // With no option the output name's extension picks the container. The last two rows give
    // --container a value that the name does not suggest, and the option must win: ivf.mkv has to
    // hold IVF.
    std::vector<Case> cases = {
        {{}, "out.ivf", qv::FileKind::kIvf},
        {{}, "out.avi", qv::FileKind::kAvi},
        {{"--container", "avi"}, "avi.bin", qv::FileKind::kAvi},
        {{"--container", "ivf"}, "ivf.mkv", qv::FileKind::kIvf},
    };
    if (qv::MatroskaAvailable())
        cases.push_back({{}, "out.mkv", qv::FileKind::kMatroska});
    // The first case's checksums, against which the later ones are held; the first is compared
    // with itself.
    std::string first;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-q", "--keyint", "4", clip, dir + "/" + c.output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult r = RunProgram(Qvenc(), args);
        ASSERT_EQ(r.status, 0) << c.output << ": " << r.err;
        std::ifstream in(dir + "/" + c.output, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(qv::SniffFileKind(bytes.data(), bytes.size()), c.kind) << c.output;
        ProcessResult md5 = FrameMd5(dir + "/" + c.output);
        EXPECT_EQ(md5.status, 0) << c.output << ": " << md5.err;
        // Frames are numbered from 0, so the ninth and last picture of the clip is frame 8. The
        // space after it keeps a longer number such as 80 from matching.
        EXPECT_NE(md5.out.find("frame=8 "), std::string::npos) << c.output;
        if (first.empty())
            first = md5.out;
        EXPECT_EQ(md5.out, first) << c.output;
        // The clip's 25 frames a second, whatever the container keeps it as
        // (Matroska: a default duration in nanoseconds).
        ProcessResult info = RunProgram(Qvdec(), {dir + "/" + c.output, "--info"});
        EXPECT_NE(info.out.find("rate: 25/1 frames per second"), std::string::npos)
            << c.output << ": " << info.out.substr(0, 300);
    }
    // A .webm name must be refused before an output file is left behind, with a message that names
    // the format.
    ProcessResult webm = RunProgram(Qvenc(), {"-q", clip, dir + "/out.webm"});
    EXPECT_NE(webm.status, 0);
    EXPECT_NE(webm.err.find("WebM"), std::string::npos) << webm.err;
    EXPECT_FALSE(fs::exists(dir + "/out.webm"));
    // AVI to standard output must fail too, and the message must say that a pipe will not do.
    ProcessResult pipe = RunProgram(Qvenc(), {"-q", "--container", "avi", clip, "-"});
    EXPECT_NE(pipe.status, 0);
    EXPECT_NE(pipe.err.find("not a pipe"), std::string::npos) << pipe.err;
}

// Each file must be refused with a message that says what it is or that it is not readable, and
// the refusal must be the same whether qvdec is asked to decode, to give --info or to give --json.
TEST(Containers, InputsThatAreNoStreamAreNamed) {
    const std::string dir = qvtest::FreshScratchDir("input_kinds");
    const std::string png_head = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // DIR stands for the scratch folder, whose path is known only at run time. The messages are
    // searched for within standard error, so a row may give just the beginning, as the last one
    // does.
    const Case cases[] = {
        {"x.png", Bytes(png_head.begin(), png_head.end()), "'DIR/x.png' is a PNG image, not a video stream"},
        {"x.y4m", Clip(16, 16, 1),
         "'DIR/x.y4m' is a YUV4MPEG2 file: qvdec decodes compressed streams; `qvenc DIR/x.y4m "
         "out.ivf` encodes it"},
        {"x.bin", Bytes(300, 0x5a),
         "'DIR/x.bin' is not a stream qvdec reads (IVF, Matroska, AVI, MP4/QuickTime or raw frames)"},
        {"length.bin", {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         "'DIR/length.bin' is not a stream qvdec reads"},
    };
    for (const Case& c : cases) {
        const std::string input = Put(dir + "/" + c.name, c.bytes);
        std::string message = c.message;
        // Replaces every DIR, since the Y4M message has two. Each pass removes one, so the loop
        // ends provided that the folder's path has no DIR in it.
        for (size_t at; (at = message.find("DIR")) != std::string::npos;)
            message.replace(at, 3, dir);
        for (const std::vector<std::string>& extra :
             {std::vector<std::string>{"-o", dir + "/out.y4m"}, {"--info"}, {"--json"}}) {
            std::vector<std::string> args = {input};
            args.insert(args.end(), extra.begin(), extra.end());
            ProcessResult r = RunProgram(Qvdec(), args);
            EXPECT_EQ(r.status, 1) << c.name << " " << extra[0];
            EXPECT_NE(r.err.find(message), std::string::npos) << c.name << ": " << r.err;
            EXPECT_TRUE(r.out.empty()) << c.name << " " << extra[0];
        }
        // Checked after all three runs: the -o run must not have created its output before it
        // recognised the input.
        EXPECT_FALSE(fs::exists(dir + "/out.y4m")) << c.name;
    }
}

// Offset of the first place where the four bytes of `tag` occur, found by plain search and not by
// parsing the container. A missing tag fails the test but still returns 0, so the caller goes on
// with a wrong offset and a failure already recorded.
size_t At(const Bytes& b, const char* tag) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(b.data() + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << tag;
    return 0;
}

// Starts from well-formed files of six frames and spoils one thing in each. qvdec must exit with
// 1, say that the file is damaged or truncated, and create no output.
TEST(Containers, DamagedContainersAreRefusedWithNothingWritten) {
    Stream s = ReadIvf(std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf");
    s.frames.resize(6);
    s.keys.resize(6);
    const Bytes avi = Store(qv::ContainerFormat::kAvi, s);
    const Bytes mp4 = qvtest::MakeMp4(s.frames, s.keys, s.header.width, s.header.height);
    auto cut = [](const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + static_cast<ptrdiff_t>(size)); };
    // Takes the bytes by value, so each case damages its own copy. AVI numbers are little-endian
    // and MP4 numbers big-endian: 0x7fffffff goes in as ff ff ff 7f for AVI and as 7f ff ff ff for
    // MP4.
    auto set32 = [](Bytes b, size_t at, uint32_t v, bool big) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
        return b;
    };
    // Offsets count from the tag's first byte. An AVI chunk's size follows its tag, and the stream
    // header has its rate 24 bytes after "vids". In MP4 the box size stands 4 bytes before the
    // tag, and 4 is less than the 8 bytes of a box header. In stsz and stco, +4 is version and
    // flags; +12 is then the sample count in stsz and the first chunk offset in stco. no_moov.mp4
    // keeps the start of moov but not the rest.
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"truncated.avi", cut(avi, avi.size() / 2)},
        {"chunk_past_end.avi", set32(avi, At(avi, "00dc") + 4, 0x7fffffff, false)},
        {"zero_rate.avi", set32(avi, At(avi, "vids") + 24, 0, false)},
        {"no_moov.mp4", cut(mp4, At(mp4, "moov") + 100)},
        {"absurd_count.mp4", set32(mp4, At(mp4, "stsz") + 12, 0x7fffffff, true)},
        {"zero_box.mp4", set32(mp4, At(mp4, "trak") - 4, 4, true)},
        {"offset_past_end.mp4", set32(mp4, At(mp4, "stco") + 12, 0x7ffffff0, true)},
    };
    if (qv::MatroskaAvailable()) {
        const Bytes mkv = Store(qv::ContainerFormat::kMatroska, s);
        cases.push_back({"truncated.mkv", cut(mkv, mkv.size() * 2 / 3)});
        // A cluster's size as an 8-byte number far past the end.
        Bytes huge = mkv;
        const uint8_t size[] = {0x01, 0, 0, 0, 0x7f, 0xff, 0xff, 0xf0};
        // The size follows the cluster's four-byte id. In Matroska a first byte of 0x01 announces
        // an eight-byte size, so the cluster claims 0x7ffffff0 bytes.
        std::copy(size, size + 8, huge.begin() + static_cast<ptrdiff_t>(At(huge, "\x1f\x43\xb6\x75") + 4));
        cases.push_back({"cluster_past_end.mkv", huge});
    }
    const std::string dir = qvtest::FreshScratchDir("damaged_containers");
    for (const auto& c : cases) {
        const std::string input = Put(dir + "/" + c.first, c.second);
        ProcessResult r = RunProgram(Qvdec(), {input, "-o", dir + "/out.y4m"});
        EXPECT_EQ(r.status, 1) << c.first << ": " << r.err;
        EXPECT_TRUE(r.err.find("damaged") != std::string::npos ||
                    r.err.find("truncated") != std::string::npos)
            << c.first << ": " << r.err;
        // AddressSanitizer exits with 1 by default as well, so the status alone would not tell a
        // proper refusal from a memory error.
        EXPECT_TRUE(Clean(r.err)) << c.first << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir + "/out.y4m")) << c.first;
    }
}

// The fixture puts a sound track ahead of the video, so the video is track 2 and a reader that
// simply took the first track would fail here.
TEST(Containers, InfoListsTheTracksAndTrackPicksOne) {
    Stream s = ReadIvf(std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf");
    s.frames.resize(4);
    s.keys.resize(4);
    qvtest::Mp4FixtureOptions options;
    options.audio_track_first = true;
    options.edit_list = true;
    const std::string dir = qvtest::FreshScratchDir("tracks");
    const std::string mp4 =
        Put(dir + "/two.mp4", qvtest::MakeMp4(s.frames, s.keys, s.header.width, s.header.height, options));
    ProcessResult info = RunProgram(Qvdec(), {mp4, "--info"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(": mp4, 4 frames"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("track 1: other 'mp4a' 0x0, 2 frames"), std::string::npos) << info.out;
    // "(read)" marks the track that qvdec picks when no --track is given.
    EXPECT_NE(info.out.find("track 2: video 'QVH3' 352x288, 4 frames, time unit 1/90000 s (read)"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("note: track 2: edit list ignored"), std::string::npos) << info.out;
    ProcessResult json = RunProgram(Qvdec(), {mp4, "--json"});
    EXPECT_NE(json.out.find("\"codec\": \"QVH3\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"read\": true"), std::string::npos) << json.out;

    // Naming the video track must give the same checksum as leaving the choice to qvdec.
    ProcessResult chosen = RunProgram(Qvdec(), {mp4, "-q", "--track", "2", "--muxer", "md5"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, RunProgram(Qvdec(), {mp4, "-q", "--muxer", "md5"}).out);
    // Any listed track may be picked, even one that is not video. The run then ends with 2, unlike
    // the 1 of an input or option that is refused.
    ProcessResult sound = RunProgram(Qvdec(), {mp4, "-q", "--track", "1", "--muxer", "md5"});
    EXPECT_EQ(sound.status, 2) << sound.err;  // its frames are no pictures
    // A number that is not in the file is refused, and the message lists the tracks there are.
    ProcessResult missing = RunProgram(Qvdec(), {mp4, "--track", "7"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no track 7 (tracks: 1 'mp4a' 2 frames; 2 'QVH3' 4 frames)"),
              std::string::npos)
        << missing.err;
    // An IVF file has no tracks to pick from, so even --track 1 is an error.
    ProcessResult ivf = RunProgram(Qvdec(), {std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf",
                                             "--track", "1"});
    EXPECT_EQ(ivf.status, 1);
    EXPECT_NE(ivf.err.find("--track picks a track"), std::string::npos) << ivf.err;
}

}  // namespace
}  // namespace qv_test
