// qvdec and qvenc started as a user starts them, one case per failure a user
// met: standard input, pipes and FIFOs; outputs that are the input; SIGINT
// and SIGTERM in the middle of a run; messages that name the option and
// value; warnings and exit statuses at the ends of streams; one vocabulary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/Ivf.h"
#include "framework/CpuFeatures.h"
#include "tests/support/CpuLevels.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/ProcessRunner.h"
#include "tools/common/FileSink.h"

namespace qv_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string Sample() { return std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf"; }

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names in `dir` that are temporary files of an unfinished output.
std::vector<std::string> Leftovers(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (Contains(entry.path().filename().string(), ".part-"))
            names.push_back(entry.path().filename().string());
    return names;
}

// The IVF file's bytes up to the end of frame `frames` (the file header
// and that many frames).
Bytes IvfPrefix(const std::string& path, int frames) {
    Bytes bytes = ReadBytes(path);
    size_t at = 32;
    for (int i = 0; i < frames && at + 12 <= bytes.size(); ++i) {
        uint32_t size = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                        static_cast<uint32_t>(bytes[at + 3]) << 24;
        at += 12 + size;
    }
    return Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

// A small Y4M clip: a gradient moving one sample per picture.
Bytes MakeY4m(int width, int height, int frames) {
    std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                         " F30:1 Ip A1:1 C420jpeg\n";
    Bytes bytes(header.begin(), header.end());
    int cw = (width + 1) / 2;
    int ch = (height + 1) / 2;
    for (int f = 0; f < frames; ++f) {
        const char frame[] = "FRAME\n";
        bytes.insert(bytes.end(), frame, frame + 6);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bytes.push_back(static_cast<uint8_t>((x + f) * 4 + y * 2));
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < cw * ch; ++i)
                bytes.push_back(static_cast<uint8_t>(128 + p * 20 + (i + f) % 16));
    }
    return bytes;
}

// The summary line's frame count ("qvdec: 12 frames, ..."), or -1.
int SummaryFrames(const std::string& err, const char* tool) {
    std::istringstream lines(err);
    const std::string head = std::string(tool) + ": ";
    for (std::string line; std::getline(lines, line);) {
        // On a terminal a progress line is erased (a carriage return and
        // the erase-line sequence) and overwritten: what shows is what
        // follows the last carriage return (the terminal ends each line
        // with one too).
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind('\r') != std::string::npos)
            line.erase(0, line.rfind('\r') + 1);
        if (line.compare(0, 3, "\033[K") == 0)
            line.erase(0, 3);
        if (line.compare(0, head.size(), head) != 0)
            continue;
        size_t end = head.size();
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
            ++end;
        bool counted = line.compare(end, 7, " frame,") == 0 || line.compare(end, 8, " frames,") == 0;
        if (end > head.size() && counted)
            return std::stoi(line.substr(head.size(), end - head.size()));
    }
    return -1;
}

// The words after `key` on each line of `text`, up to the next space.
std::string WordsAfter(const std::string& text, const std::string& key) {
    std::string words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find(key);
        if (at != std::string::npos)
            words += line.substr(at + key.size(), line.find(' ', at + key.size()) - at - key.size());
    }
    return words;
}

std::string Md5Of(const std::string& input) {
    ProcessResult r = RunProgram(Qvdec(), {input, "-q", "--muxer", "md5"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// --- Inputs --------------------------------------------------------------

// A stream arrives as a file, through /dev/stdin or "-" from a pipe, or
// through a FIFO: all decode alike, IVF and raw frames.
TEST(ToolsInput, PipesFifosAndStandardInputReadLikeFiles) {
    std::string dir = qvtest::FreshScratchDir("input");
    std::string raw = dir + "/sample.raw";
    {
        qv::IvfReader reader;
        std::string error;
        ASSERT_TRUE(qv::OpenFileReader(Sample(), &reader, &error)) << error;
        Bytes frame, bytes;
        while (reader.ReadFrame(&frame, nullptr) == qv::IvfStatus::kOk) {
            uint32_t size = static_cast<uint32_t>(frame.size());
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        WriteBytes(raw, bytes);
    }
    const std::string expected = Md5Of(Sample());
    ASSERT_EQ(expected.size(), 33u);
    for (const std::string& file : {Sample(), raw}) {
        const Bytes bytes = ReadBytes(file);
        for (const char* name : {"-", "/dev/stdin"}) {
            ProcessResult r = RunProgram(Qvdec(), {name, "-q", "--muxer", "md5"}, bytes);
            EXPECT_EQ(r.status, 0) << name << ": " << r.err;
            EXPECT_EQ(r.out, expected) << name << " fed " << file;
        }
        std::string fifo = dir + "/fifo";
        fs::remove(fifo);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Process p;
        ASSERT_TRUE(p.Start(Qvdec(), {fifo, "-q", "--muxer", "md5"}));
        WriteBytes(fifo, bytes);  // opens the FIFO once qvdec has it open
        ProcessResult r = p.Wait();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected) << "FIFO fed " << file;
    }
}

// qvenc reads Y4M from standard input and writes IVF to standard output,
// its reports on standard error; the bytes are those of the file run.
TEST(ToolsInput, QvencReadsAndWritesStandardStreams) {
    std::string dir = qvtest::FreshScratchDir("qvenc_streams");
    const Bytes y4m = MakeY4m(48, 32, 6);
    WriteBytes(dir + "/in.y4m", y4m);
    ProcessResult file = RunProgram(Qvenc(), {dir + "/in.y4m", dir + "/out.ivf"});
    ASSERT_EQ(file.status, 0) << file.err;
    ProcessResult piped = RunProgram(Qvenc(), {"-", "-"}, y4m);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_FALSE(fs::exists("-"));
    Bytes from_file = ReadBytes(dir + "/out.ivf");
    Bytes from_pipe(piped.out.begin(), piped.out.end());
    ASSERT_EQ(from_pipe.size(), from_file.size());
    // A pipe cannot be rewound, so its header keeps the frame count 0.
    for (size_t i = 24; i < 28; ++i)
        from_file[i] = 0;
    EXPECT_EQ(from_pipe, from_file);
    EXPECT_EQ(SummaryFrames(piped.err, "qvenc"), 6) << piped.err;
}

// --- Outputs -------------------------------------------------------------

// An output that is the input file, by any name, is refused before
// anything is written.
TEST(ToolsOutput, AnOutputThatIsTheInputIsRefused) {
    std::string dir = qvtest::FreshScratchDir("same_file");
    std::string ivf = dir + "/self.ivf";
    fs::copy_file(Sample(), ivf);
    std::string link = dir + "/link.y4m";
    fs::create_hard_link(ivf, link);
    std::string y4m = dir + "/same.y4m";
    WriteBytes(y4m, MakeY4m(32, 32, 2));
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {
        {Qvdec(), {ivf, "-o", ivf, "--muxer", "y4m"}, ivf},
        {Qvdec(), {ivf, "-o", link}, ivf},
        {Qvdec(), {ivf, "-o", ivf, "--muxer", "framemd5"}, ivf},
        {Qvenc(), {y4m, y4m}, y4m},
        {Qvenc(), {y4m, dir + "/other.ivf", "--recon", y4m}, y4m},
    };
    for (const Case& c : cases) {
        const Bytes before = ReadBytes(c.input);
        ProcessResult r = RunProgram(c.program, c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_TRUE(Contains(r.err, "it is the input file")) << r.err;
        EXPECT_EQ(ReadBytes(c.input), before) << "the input was changed";
    }
    EXPECT_TRUE(Leftovers(dir).empty());
}

// A run that ends normally leaves its files under their own names and no
// temporary files.
TEST(ToolsOutput, FilesTakeTheirNamesWhenComplete) {
    std::string dir = qvtest::FreshScratchDir("complete");
    ProcessResult r = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "3", "-o", dir + "/out.yuv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir + "/out.yuv"), 3u * 352 * 288 * 3 / 2);
    EXPECT_TRUE(Leftovers(dir).empty());
#ifdef QV_TEST_HAVE_PNG
    r = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "3", "-o", dir + "/f_%02d.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"f_00.png", "f_01.png", "f_02.png"})
        EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
    EXPECT_TRUE(Leftovers(dir).empty());
#endif
}

// An output name that is a symbolic link writes the file the link leads to,
// and the link stays a link. /dev/stdout is such a link (to
// /proc/self/fd/1); one of the test's own stands in for it, as the program
// replacing a link in /dev would be felt far beyond the test.
TEST(ToolsOutput, ALinkIsWrittenThrough) {
    std::string dir = qvtest::FreshScratchDir("links");
    const size_t kTwoPictures = std::string("YUV4MPEG2 W352 H288 F30:1 Ip A1:1 C420jpeg\n").size() +
                                2 * (6 + 352 * 288 * 3 / 2);
    std::string target = dir + "/target.y4m";
    WriteBytes(target, {'x'});
    std::string link = dir + "/link.y4m";
    fs::create_symlink(target, link);
    std::string out_link = dir + "/stdout";
    fs::create_symlink("/proc/self/fd/1", out_link);
    ProcessResult r = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "2", "-o", link});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(target), kTwoPictures);
    r = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "2", "--muxer", "y4m", "-o", out_link});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(out_link));
    EXPECT_EQ(r.out.size(), kTwoPictures);
    EXPECT_TRUE(Leftovers(dir).empty());
}

// Without -o the pictures go to standard output as Y4M when it is no
// terminal (the bytes of -o x.y4m); on a terminal the run stops and says
// how to name an output, writing nothing there.
TEST(ToolsOutput, StandardOutputTakesY4mUnlessItIsATerminal) {
    std::string dir = qvtest::FreshScratchDir("stdout");
    ProcessResult file = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "3", "-o", dir + "/x.y4m"});
    ASSERT_EQ(file.status, 0) << file.err;
    ProcessResult piped = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "3"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    Bytes y4m = ReadBytes(dir + "/x.y4m");
    ASSERT_GT(y4m.size(), 3u * (6 + 352 * 288 * 3 / 2));
    EXPECT_EQ(std::string(y4m.begin(), y4m.begin() + 10), "YUV4MPEG2 ");
    EXPECT_TRUE(Bytes(piped.out.begin(), piped.out.end()) == y4m);

    Process p;
    ASSERT_TRUE(p.StartOnTerminal(Qvdec(), {Sample(), "--limit", "3"}, true));
    ProcessResult terminal = p.Wait();
    EXPECT_EQ(terminal.status, 1);
    EXPECT_TRUE(Contains(terminal.err, "qvdec: standard output is a terminal: name an output "
                                       "with -o"))
        << terminal.err;
    EXPECT_FALSE(Contains(terminal.err, "YUV4MPEG2")) << terminal.err;
}

#ifdef QV_TEST_HAVE_PNG
// One picture takes a name of its own (--limit 1 after --skip, or
// --frame N); a directory takes frame_%04d.png files, whether it exists or
// is made (a name ending in '/'); a plain name for more than one picture is
// refused before anything is written.
TEST(ToolsOutput, OnePictureAndDirectoriesOfPictures) {
    std::string dir = qvtest::FreshScratchDir("pictures");
    ProcessResult all = RunProgram(Qvdec(), {Sample(), "-q", "-o", dir + "/all/f_%04d.png"});
    ASSERT_EQ(all.status, 0) << all.err;
    fs::create_directories(dir + "/existing");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, int>> files;  // name, frame it holds
    };
    const Case cases[] = {
        {"skip and limit 1", {"--skip", "10", "--limit", "1", "-o", dir + "/thumb.png"},
         {{"thumb.png", 10}}},
        {"frame", {"--frame", "59", "-o", dir + "/last.png"}, {{"last.png", 59}}},
        {"frame into a pattern", {"--frame", "3", "-o", dir + "/p_%02d.png"}, {{"p_03.png", 3}}},
        {"new directory", {"--limit", "2", "-o", dir + "/made/"},
         {{"made/frame_0000.png", 0}, {"made/frame_0001.png", 1}}},
        {"existing directory", {"--skip", "58", "-o", dir + "/existing"},
         {{"existing/frame_0058.png", 58}, {"existing/frame_0059.png", 59}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {Sample(), "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult r = RunProgram(Qvdec(), args);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        for (const auto& [name, frame] : c.files) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "/all/f_%04d.png", frame);
            Bytes bytes = ReadBytes(dir + "/" + name);
            EXPECT_FALSE(bytes.empty()) << c.what << ": " << name;
            EXPECT_TRUE(bytes == ReadBytes(dir + expected)) << c.what << ": " << name;
        }
    }
    size_t made = 0;
    for (const auto& entry : fs::directory_iterator(dir + "/made"))
        made += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(made, 2u);

    ProcessResult many = RunProgram(Qvdec(), {Sample(), "-q", "--limit", "2", "-o", dir + "/two.png"});
    EXPECT_EQ(many.status, 1);
    EXPECT_TRUE(Contains(many.err, "needs a %d for the frame number")) << many.err;
    EXPECT_TRUE(Contains(many.err, "--frame N to write one picture")) << many.err;
    EXPECT_FALSE(fs::exists(dir + "/two.png"));
}
#endif

// --cpu takes the levels this build and this CPU have and refuses the
// others, naming those there are (neon on x86, the x86 levels on ARM, neon
// on an ARM CPU without NEON).
TEST(ToolsOutput, CpuLevelsThatAreNotHereAreRefused) {
    const std::string here = CpuLevelNamesHere();
    for (int i = 0; i < kCpuLevelCount; ++i) {
        const CpuLevel_t& level = kCpuLevels[i];
        SCOPED_TRACE(level.name);
        ProcessResult r =
            RunProgram(Qvdec(), {Sample(), "-q", "--limit", "2", "--cpu", level.name, "--muxer", "md5"});
        if ((level.flags & ~GetDetectedCpuFeatures()) == 0) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, std::string("qvdec: --cpu ") + level.name + ": ")) << r.err;
        EXPECT_TRUE(Contains(r.err, "; the levels here are " + here + "\n")) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// --- Signals -------------------------------------------------------------

bool CompletePng(const Bytes& png) {
    static const uint8_t kIend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    return png.size() > 20 && png[1] == 'P' &&
           std::equal(std::end(kIend) - 12, std::end(kIend), png.end() - 12);
}

// Waits until the program has read everything fed to it, then a little
// longer for it to decode what it read.
void WaitUntilRead(const Process& p) {
    for (int i = 0; i < 400 && p.Unread() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// SIGINT or SIGTERM while qvdec waits for more of its input: the frames
// decoded are in complete files, nothing half-written is left, the summary
// is printed and the status is 128 + the signal.
TEST(ToolsSignals, QvdecFinishesItsFilesAndSaysSo) {
    const int kFed = 5;
    const Bytes head = IvfPrefix(Sample(), kFed);
    const size_t kPicture = 352 * 288 * 3 / 2;
    struct Case {
        int signal_number;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {SIGINT, 130, "frame_%04d.png"},
        {SIGTERM, 143, "out.y4m"},
        {SIGINT, 130, "out.y4m"},
    };
    for (const Case& c : cases) {
#ifndef QV_TEST_HAVE_PNG
        if (Contains(c.output, ".png"))
            continue;
#endif
        std::string dir = qvtest::FreshScratchDir("signal_" + std::to_string(c.signal_number));
        Process p;
        ASSERT_TRUE(p.Start(Qvdec(), {"-", "-o", dir + "/" + c.output}));
        p.Feed(head);
        WaitUntilRead(p);
        p.Signal(c.signal_number);
        ProcessResult r = p.Wait();
        EXPECT_EQ(r.status, c.status) << r.err;
        int frames = SummaryFrames(r.err, "qvdec");
        EXPECT_GE(frames, 1) << r.err;
        EXPECT_LE(frames, kFed) << r.err;
        EXPECT_TRUE(Contains(r.err, "interrupted")) << r.err;
        EXPECT_TRUE(Leftovers(dir).empty()) << c.output;
        if (Contains(c.output, ".y4m")) {
            Bytes y4m = ReadBytes(dir + "/out.y4m");
            std::string header = "YUV4MPEG2 W352 H288 F30:1 Ip A1:1 C420jpeg\n";
            EXPECT_EQ(y4m.size(), header.size() + static_cast<size_t>(frames) * (6 + kPicture));
        } else {
            int files = 0;
            for (const auto& entry : fs::directory_iterator(dir)) {
                EXPECT_TRUE(CompletePng(ReadBytes(entry.path().string()))) << entry.path();
                ++files;
            }
            EXPECT_EQ(files, frames);
        }
    }
}

// Waits until the FIFO read through `fd` holds bytes and has stopped
// filling: one picture is larger than a FIFO holds, so its writer then waits
// inside a write.
void WaitUntilWriterWaits(int fd) {
    int before = -1;
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int now = 0;
        if (::ioctl(fd, FIONREAD, &now) != 0 || (now > 0 && now == before))
            return;
        before = now;
    }
}

std::vector<uint8_t> ReadToEnd(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

// The signal arrives while qvdec waits for a slow reader of its output (a
// FIFO): it finishes the picture it is writing, so the reader gets whole
// pictures, and stops as above.
TEST(ToolsSignals, QvdecFinishesThePictureASlowReaderHolds) {
    const size_t kPicture = 352 * 288 * 3 / 2;
    struct Case {
        int signal_number;
        int status;
        const char* muxer;
        size_t header;
        size_t per_frame;
    };
    const Case cases[] = {
        {SIGINT, 130, "y4m", std::string("YUV4MPEG2 W352 H288 F30:1 Ip A1:1 C420jpeg\n").size(),
         6 + kPicture},
        {SIGTERM, 143, "yuv", 0, kPicture},
    };
    for (const Case& c : cases) {
        std::string dir = qvtest::FreshScratchDir(std::string("slow_reader_") + c.muxer);
        std::string fifo = dir + "/out";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        Process p;
        ASSERT_TRUE(p.Start(Qvdec(), {Sample(), "-o", fifo, "--muxer", c.muxer}));
        int fd = ::open(fifo.c_str(), O_RDONLY);  // once qvdec has opened it too
        ASSERT_GE(fd, 0);
        WaitUntilWriterWaits(fd);
        p.Signal(c.signal_number);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<uint8_t> got = ReadToEnd(fd);
        ::close(fd);
        ProcessResult r = p.Wait();
        EXPECT_EQ(r.status, c.status) << c.muxer << "\n" << r.err;
        int frames = SummaryFrames(r.err, "qvdec");
        EXPECT_GE(frames, 1) << r.err;
        EXPECT_EQ(got.size(), c.header + static_cast<size_t>(frames) * c.per_frame) << r.err;
        EXPECT_TRUE(Contains(r.err, "interrupted")) << r.err;
        EXPECT_FALSE(Contains(r.err, "cannot write")) << r.err;
    }
}

// The same for qvenc: the IVF file holds every frame encoded until then,
// its header counts them, and it decodes.
TEST(ToolsSignals, QvencFinishesItsStream) {
    std::string dir = qvtest::FreshScratchDir("qvenc_signal");
    Bytes y4m = MakeY4m(64, 48, 4);
    Process p;
    ASSERT_TRUE(p.Start(Qvenc(), {"-", dir + "/out.ivf"}));
    p.Feed(y4m);
    WaitUntilRead(p);
    p.Signal(SIGINT);
    ProcessResult r = p.Wait();
    EXPECT_EQ(r.status, 130) << r.err;
    int frames = SummaryFrames(r.err, "qvenc");
    EXPECT_EQ(frames, 4) << r.err;
    qv::IvfReader reader;
    std::string error;
    ASSERT_TRUE(qv::OpenFileReader(dir + "/out.ivf", &reader, &error)) << error;
    EXPECT_EQ(reader.header().frame_count, static_cast<uint32_t>(frames));
    ProcessResult decoded = RunProgram(Qvdec(), {dir + "/out.ivf"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(SummaryFrames(decoded.err, "qvdec"), frames);
    EXPECT_TRUE(Leftovers(dir).empty());
}

// --- Messages, warnings, exit statuses -------------------------------------

// A frame of size 0 x 0 (size code 0 with both 8-bit fields 0), intra, no
// macroblocks: 58 bits.
Bytes EmptySizeFrame() {
    // start code (17), version 0 (5), TR 0 (8), size code 0 (3), width 0 (8),
    // height 0 (8), type 0 (2), deblocking 0 (1), quantiser 8 (5), PEI 0 (1)
    return {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x02, 0x00};
}

Bytes IvfOf(const std::vector<Bytes>& frames) {
    uint8_t header[32];
    qv::IvfHeader h;
    h.frame_count = static_cast<uint32_t>(frames.size());
    qv::EncodeIvfHeader(h, header);
    Bytes bytes(header, header + 32);
    for (size_t i = 0; i < frames.size(); ++i) {
        uint32_t size = static_cast<uint32_t>(frames[i].size());
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(size >> (8 * b)));
        for (int b = 0; b < 8; ++b)
            bytes.push_back(static_cast<uint8_t>(i >> (8 * b)));
        bytes.insert(bytes.end(), frames[i].begin(), frames[i].end());
    }
    return bytes;
}

struct CliCase {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string err_says;  // "" when standard error is not looked at
    std::string out;       // expected standard output, "*" for any
};

void RunCases(const std::vector<CliCase>& cases) {
    for (const CliCase& c : cases) {
        ProcessResult r = RunProgram(c.program, c.args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        if (!c.err_says.empty()) {
            EXPECT_TRUE(Contains(r.err, c.err_says)) << c.what << ": " << r.err;
        }
        if (c.out != "*") {
            EXPECT_EQ(r.out, c.out) << c.what;
        }
    }
}

TEST(ToolsMessages, NameTheOptionTheValueAndTheFile) {
    std::string dir = qvtest::FreshScratchDir("messages");
    WriteBytes(dir + "/w0.ivf", IvfOf({EmptySizeFrame()}));
    WriteBytes(dir + "/in.y4m", MakeY4m(32, 32, 2));
    RunCases({
        {"quantiser 0", Qvenc(), {"-Q", "0", dir + "/in.y4m", dir + "/o.ivf"}, 1,
         "qvenc: --qp needs a whole number from 1 to 31, not '0'", ""},
        {"qvdec count", Qvdec(), {Sample(), "--limit", "ten"}, 1,
         "qvdec: --limit needs a whole number from 1 to 4294967295, not 'ten'", ""},
        {"qvdec limit 0", Qvdec(), {Sample(), "--limit", "0", "-o", dir + "/l0.y4m"}, 1,
         "qvdec: --limit 0 would decode nothing; leave --limit out to decode every frame", ""},
        {"qvdec bad option", Qvdec(), {Sample(), "--frobnicate"}, 1,
         "unrecognised option '--frobnicate'", ""},
        {"qvenc bad option", Qvenc(), {"--frobnicate", "a", "b"}, 1,
         "unrecognised option '--frobnicate'", ""},
        {"picture of size 0 to y4m", Qvdec(), {dir + "/w0.ivf", "-o", dir + "/w0.y4m"}, 1,
         "y4m holds pictures of 1 to 4096 samples on a side, not 0x0", ""},
        {"missing input", Qvdec(), {dir + "/missing.ivf"}, 1,
         "cannot open '" + dir + "/missing.ivf': No such file or directory", ""},
        {"qvenc missing input", Qvenc(), {dir + "/missing.y4m", dir + "/o.ivf"}, 1,
         "qvenc: cannot open '" + dir + "/missing.y4m': No such file or directory\n", ""},
        {"qvenc -q is not the quantiser", Qvenc(), {"-q", "0", dir + "/in.y4m", dir + "/o.ivf"}, 1,
         "qvenc: expected an input (Y4M, PNG files or raw I420) and an output IVF file", ""},
    });
    EXPECT_FALSE(fs::exists(dir + "/w0.y4m"));
    EXPECT_FALSE(fs::exists(dir + "/l0.y4m"));
}

// A write that fails is reported once, not again when the output closes.
TEST(ToolsMessages, AFailedWriteIsReportedOnce) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    ProcessResult r = RunProgram(Qvdec(), {Sample(), "--muxer", "y4m", "-o", "/dev/full"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string message = "cannot write '/dev/full': No space left on device";
    const size_t first = r.err.find(message);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(message, first + 1), std::string::npos) << r.err;
}

TEST(ToolsEndings, WarningsAndStatusesAtTheEndsOfStreams) {
    std::string dir = qvtest::FreshScratchDir("endings");
    WriteBytes(dir + "/header_only.ivf", IvfPrefix(Sample(), 0));
    Bytes cut = IvfPrefix(Sample(), 12);
    cut.resize(cut.size() - 100);  // frame 11 loses its last 100 bytes
    WriteBytes(dir + "/cut.ivf", cut);
    // Two good frames, then a frame header claiming 2 GiB: the input fails.
    Bytes broken = IvfPrefix(Sample(), 2);
    broken.insert(broken.end(), {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0});
    WriteBytes(dir + "/broken.ivf", broken);
    WriteBytes(dir + "/flat.y4m", MakeY4m(64, 48, 10));
    // Natural pictures for the encoder: the sample's first frames.
    ProcessResult pictures =
        RunProgram(Qvdec(), {Sample(), "-q", "--limit", "5", "-o", dir + "/astronaut.y4m"});
    ASSERT_EQ(pictures.status, 0) << pictures.err;
    RunCases({
        {"skip past the end", Qvdec(), {Sample(), "--skip", "100", "-o", dir + "/s.y4m"}, 0,
         "warning: --skip 100 passes the end of the stream (60 frames)", ""},
        {"header only", Qvdec(), {dir + "/header_only.ivf"}, 1, "the stream holds no frames", ""},
        {"md5 of a stream that fails", Qvdec(), {dir + "/broken.ivf", "--muxer", "md5"}, 1,
         "claims 2147483648 bytes", ""},
        {"bitrate out of reach", Qvenc(), {"-b", "10", dir + "/flat.y4m", dir + "/flat.ivf"}, 0,
         "warning: --bitrate 10 is out of reach", ""},
        {"bitrate beyond flat content", Qvenc(),
         {"-b", "100000", dir + "/flat.y4m", dir + "/flat.ivf"}, 0,
         "warning: --bitrate 100000 is out of reach for this content: ", ""},
        {"bitrate too low for natural pictures", Qvenc(),
         {"-b", "64000", dir + "/astronaut.y4m", dir + "/astronaut.ivf"}, 0,
         "warning: --bitrate 64000 is out of reach for this content: ", ""},
    });
    ProcessResult r = RunProgram(Qvdec(), {dir + "/cut.ivf", "-q", "--muxer", "framemd5"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, "truncated IVF frame data")) << r.err;
    std::vector<std::string> lines;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u) << r.out;
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(Contains(lines[static_cast<size_t>(i)], "status=0 ")) << lines[static_cast<size_t>(i)];
    EXPECT_TRUE(Contains(lines[11], "md5=-")) << lines[11];
    EXPECT_FALSE(fs::exists(dir + "/s.y4m"));
}

// --- qvenc's inputs ------------------------------------------------------

// The Y4M header of MakeY4m with other tags.
Bytes WithHeader(Bytes y4m, const std::string& header) {
    size_t end = std::find(y4m.begin(), y4m.end(), '\n') - y4m.begin();
    y4m.erase(y4m.begin(), y4m.begin() + static_cast<ptrdiff_t>(end));
    y4m.insert(y4m.begin(), header.begin(), header.end());
    return y4m;
}

// Pictures as GStreamer's y4menc (1.22) writes a 321x241 I420 stream: each
// plane with the rows of its buffer, luma 324 bytes a row over 242 rows,
// chroma 164 over 121.
Bytes PaddedY4m(int frames) {
    std::string header = "YUV4MPEG2 C420 W321 H241 Ip F25:1 A1:1\n";
    Bytes bytes(header.begin(), header.end());
    for (int f = 0; f < frames; ++f) {
        const char frame[] = "FRAME\n";
        bytes.insert(bytes.end(), frame, frame + 6);
        bytes.insert(bytes.end(), 324 * 242 + 2 * 164 * 121, static_cast<uint8_t>(100 + f));
    }
    return bytes;
}

// The planes of MakeY4m's pictures with nothing between them: raw I420.
Bytes RawOf(const Bytes& y4m) {
    Bytes raw;
    size_t at = static_cast<size_t>(std::find(y4m.begin(), y4m.end(), '\n') - y4m.begin()) + 1;
    while (at < y4m.size()) {
        at += 6;  // "FRAME\n"
        size_t next = at;
        while (next + 6 <= y4m.size() && !std::equal(y4m.begin() + static_cast<ptrdiff_t>(next),
                                                     y4m.begin() + static_cast<ptrdiff_t>(next) + 6,
                                                     "FRAME\n"))
            ++next;
        if (next + 6 > y4m.size())
            next = y4m.size();
        raw.insert(raw.end(), y4m.begin() + static_cast<ptrdiff_t>(at),
                   y4m.begin() + static_cast<ptrdiff_t>(next));
        at = next;
    }
    return raw;
}

// qvenc's inputs: Y4M (interlaced refused, the pixel aspect kept in the
// reconstruction, pictures of the wrong length named with both lengths, a
// file broken at picture 1 keeping picture 0), raw I420 of a given size
// (the same stream as the Y4M of the same pictures) and its wrong sizes.
TEST(ToolsInput, QvencInputsAndTheirFaults) {
    std::string dir = qvtest::FreshScratchDir("qvenc_inputs");
    const Bytes y4m = MakeY4m(32, 32, 3);
    WriteBytes(dir + "/in.y4m", y4m);
    WriteBytes(dir + "/in.yuv", RawOf(y4m));
    WriteBytes(dir + "/interlaced.y4m", WithHeader(y4m, "YUV4MPEG2 W32 H32 F30:1 Ib A1:1 C420jpeg"));
    WriteBytes(dir + "/aspect.y4m", WithHeader(y4m, "YUV4MPEG2 W32 H32 F30:1 Ip A10:11 C420jpeg"));
    WriteBytes(dir + "/padded.y4m", PaddedY4m(2));
    Bytes two = MakeY4m(32, 32, 2);
    two.resize(two.size() - 300);  // picture 1 lacks 300 bytes
    WriteBytes(dir + "/broken.y4m", two);
    ASSERT_EQ(RunProgram(Qvenc(), {"-q", dir + "/in.y4m", dir + "/from_y4m.ivf"}).status, 0);
    RunCases({
        {"interlaced", Qvenc(), {"-q", dir + "/interlaced.y4m", dir + "/i.ivf"}, 1,
         "interlaced pictures ('Ib') are not taken", ""},
        {"padded rows", Qvenc(), {"-q", dir + "/padded.y4m", dir + "/p.ivf"}, 1,
         "frame 0 holds 118096 bytes of picture data where a 321x241 4:2:0 picture takes 116323",
         ""},
        {"broken at picture 1", Qvenc(), {"-q", dir + "/broken.y4m", dir + "/b.ivf"}, 1,
         "frame 1 holds 1236 bytes of picture data where a 32x32 4:2:0 picture takes 1536", ""},
        {"raw", Qvenc(), {"-q", "--input-res", "32x32", "--fps", "30/1", dir + "/in.yuv",
                          dir + "/from_raw.ivf"}, 0, "", ""},
        {"raw of another size", Qvenc(), {"-q", "--input-res", "32x30", dir + "/in.yuv",
                                          dir + "/r.ivf"}, 1,
         "picture 3 holds 288 bytes where a 32x30 I420 picture takes 1440", ""},
        {"raw without a size", Qvenc(), {"-q", "--input-res", "32", dir + "/in.yuv",
                                         dir + "/r2.ivf"}, 1,
         "--input-res needs WxH, each from 1 to 4096, not '32'", ""},
        {"rate of a Y4M file", Qvenc(), {"-q", "--fps", "25", dir + "/in.y4m", dir + "/f.ivf"}, 1,
         "--fps is for raw I420 and PNG input", ""},
        {"aspect", Qvenc(), {"-q", "--recon", dir + "/aspect_recon.y4m", dir + "/aspect.y4m",
                             dir + "/a.ivf"}, 0, "", ""},
    });
    for (const char* name : {"/i.ivf", "/p.ivf", "/r2.ivf", "/f.ivf"})
        EXPECT_FALSE(fs::exists(dir + name)) << name;
    EXPECT_TRUE(ReadBytes(dir + "/from_raw.ivf") == ReadBytes(dir + "/from_y4m.ivf"));
    Bytes recon = ReadBytes(dir + "/aspect_recon.y4m");
    EXPECT_TRUE(Contains(std::string(recon.begin(), recon.begin() + 48), " A10:11 "));

    // A run that fails midway keeps the frames before the failure and says so.
    ProcessResult r = RunProgram(Qvenc(), {"-q", dir + "/broken.y4m", dir + "/b.ivf"});
    EXPECT_TRUE(Contains(r.err, "stopped early: '" + dir + "/b.ivf' keeps the 1 frame encoded "
                                "before the failure"))
        << r.err;
    qv::IvfReader reader;
    std::string error;
    ASSERT_TRUE(qv::OpenFileReader(dir + "/b.ivf", &reader, &error)) << error;
    EXPECT_EQ(reader.header().frame_count, 1u);
    ProcessResult raw = RunProgram(Qvenc(), {"-q", "--input-res", "32x30", dir + "/in.yuv", dir + "/r.ivf"});
    EXPECT_TRUE(Contains(raw.err, "keeps the 3 frames encoded before the failure")) << raw.err;
    EXPECT_TRUE(Leftovers(dir).empty());
}

#ifdef QV_TEST_QVENC_PNG
// A sequence of PNG files (qvdec's own, numbered from 0, or renumbered from
// 1) encodes to the pictures the Y4M of the same frames gives, within what
// the colour round trip costs; a picture of another size is named with both
// sizes.
TEST(ToolsInput, QvencReadsPngSequences) {
    std::string dir = qvtest::FreshScratchDir("qvenc_png");
    ASSERT_EQ(RunProgram(Qvdec(), {Sample(), "-q", "--limit", "3", "-o", dir + "/f_%04d.png"}).status, 0);
    ASSERT_EQ(RunProgram(Qvdec(), {Sample(), "-q", "--limit", "3", "-o", dir + "/ref.y4m"}).status, 0);
    fs::create_directories(dir + "/one");
    for (int i = 0; i < 3; ++i) {
        char from[32], to[32];
        std::snprintf(from, sizeof from, "/f_%04d.png", i);
        std::snprintf(to, sizeof to, "/one/g%d.png", i + 1);
        fs::copy_file(dir + from, dir + to);
    }
    for (const std::string& pattern : {dir + "/f_%04d.png", dir + "/one/g%d.png"}) {
        SCOPED_TRACE(pattern);
        ProcessResult r = RunProgram(Qvenc(), {"-Q", "2", "--fps", "30/1", "--recon",
                                               dir + "/recon.y4m", pattern, dir + "/png.ivf"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(SummaryFrames(r.err, "qvenc"), 3) << r.err;
        Bytes recon = ReadBytes(dir + "/recon.y4m");
        Bytes ref = ReadBytes(dir + "/ref.y4m");
        ASSERT_EQ(recon.size(), ref.size());
        // YUV to RGB and back, then quantiser 2: about one step per sample
        // (about 48 dB; red and blue swapped would be far off).
        double total = 0;
        for (size_t i = 0; i < ref.size(); ++i)
            total += std::abs(static_cast<int>(recon[i]) - static_cast<int>(ref[i]));
        EXPECT_LT(total / static_cast<double>(ref.size()), 1.5);
    }
    ASSERT_EQ(RunProgram(Qvdec(), {std::string(QV_SOURCE_DIR) + "/tests/streams/coffee_v0.ivf", "-q",
                                   "--frame", "0", "-o", dir + "/small.png"}).status, 0);
    fs::copy_file(dir + "/small.png", dir + "/f_0003.png");
    RunCases({
        {"a picture of another size", Qvenc(), {"-q", dir + "/f_%04d.png", dir + "/s.ivf"}, 1,
         "'" + dir + "/f_0003.png' is 176x144 where the sequence's pictures are 352x288", ""},
        {"no first file", Qvenc(), {"-q", dir + "/none_%d.png", dir + "/n.ivf"}, 1,
         "no file '" + dir + "/none_0.png' or '" + dir + "/none_1.png'", ""},
    });
    EXPECT_TRUE(fs::exists(dir + "/s.ivf"));
    EXPECT_FALSE(fs::exists(dir + "/n.ivf"));
}
#endif

// --- Verification and timing ---------------------------------------------

// --verify compares the md5 output's digest; --frametimes writes one line of
// microseconds per frame.
TEST(ToolsVerify, DigestsAndFrameTimes) {
    std::string dir = qvtest::FreshScratchDir("verify");
    std::string digest = RunProgram(Qvdec(), {Sample(), "-q", "--muxer", "md5"}).out;
    ASSERT_EQ(digest.size(), 33u);
    digest.pop_back();
    std::string upper = digest;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string other = digest;
    other[0] = other[0] == '0' ? '1' : '0';
    RunCases({
        {"matching digest", Qvdec(), {Sample(), "--verify", digest}, 0, "verified: md5 " + digest, ""},
        {"upper-case digest", Qvdec(), {Sample(), "-q", "--verify", upper}, 0, "", ""},
        {"other digest", Qvdec(), {Sample(), "--verify", other}, 2,
         "verification failed: md5 " + digest + ", expected " + other, ""},
        {"with a limit", Qvdec(), {Sample(), "--limit", "5", "--verify", digest}, 2, "", ""},
        {"not a digest", Qvdec(), {Sample(), "--verify", "abc"}, 1,
         "--verify needs an MD5 digest of 32 hex digits, not 'abc'", ""},
        {"frametimes", Qvdec(), {Sample(), "-q", "--frametimes", dir + "/times.txt"}, 0, "", ""},
        {"frametimes onto the input", Qvdec(), {Sample(), "--frametimes", Sample()}, 1,
         "it is the input file", ""},
    });
    const Bytes bytes = ReadBytes(dir + "/times.txt");
    std::istringstream times(std::string(bytes.begin(), bytes.end()));
    int lines = 0;
    for (std::string line; std::getline(times, line); ++lines)
        EXPECT_TRUE(!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            << line;
    EXPECT_EQ(lines, 60);
}

// On a terminal the progress line gives frames done of the total with the
// share, the rate and the speed against the stream's rate, refreshed in
// place at most ten times a second; elsewhere there is none.
TEST(ToolsProgress, ALiveLineOnATerminalOnly) {
    const int kChunks = 6;
    Process p;
    ASSERT_TRUE(p.StartOnTerminal(Qvdec(), {"-"}));
    auto start = std::chrono::steady_clock::now();
    for (int c = 1; c <= kChunks; ++c) {
        Bytes part = IvfPrefix(Sample(), 60 * c / kChunks);
        Bytes before = IvfPrefix(Sample(), 60 * (c - 1) / kChunks);
        p.Feed(Bytes(part.begin() + static_cast<ptrdiff_t>(c == 1 ? 0 : before.size()), part.end()));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ProcessResult r = p.Wait();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "\rqvdec: ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "/60 frames (")) << r.err;
    EXPECT_TRUE(Contains(r.err, "%), ")) << r.err;
    EXPECT_TRUE(Contains(r.err, " fps, ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "qvdec: 60 frames, 0 failed")) << r.err;
    size_t refreshes = 0;
    for (size_t at = r.err.find("\rqvdec: "); at != std::string::npos;
         at = r.err.find("\rqvdec: ", at + 1))
        ++refreshes;
    EXPECT_LE(static_cast<double>(refreshes), seconds * 10 + 1) << seconds << " s";

    ProcessResult file = RunProgram(Qvdec(), {Sample()});
    EXPECT_FALSE(Contains(file.err, "\r")) << file.err;
}

// qvenc shows the same line on a terminal, counting the pictures of its
// input file, and none elsewhere.
TEST(ToolsProgress, QvencShowsTheSameLine) {
    std::string dir = qvtest::FreshScratchDir("qvenc_progress");
    WriteBytes(dir + "/in.y4m", MakeY4m(64, 48, 5));
    Process p;
    ASSERT_TRUE(p.StartOnTerminal(Qvenc(), {dir + "/in.y4m", dir + "/out.ivf"}));
    ProcessResult r = p.Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "\rqvenc: ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "/5 frames (")) << r.err;
    EXPECT_TRUE(Contains(r.err, " fps, ")) << r.err;
    EXPECT_EQ(SummaryFrames(r.err, "qvenc"), 5) << r.err;
    ProcessResult file = RunProgram(Qvenc(), {dir + "/in.y4m", dir + "/out2.ivf"});
    EXPECT_FALSE(Contains(file.err, "\r")) << file.err;
}

// --- Inspection ----------------------------------------------------------

std::string DamagedSample() { return std::string(QV_SOURCE_DIR) + "/tests/damaged/astronaut_damaged.ivf"; }

// --info reads headers only: the damaged sample's unreadable header and
// cut-off last frame are listed with their reasons (status 2), from a pipe
// too; --json gives the same as one document.
TEST(ToolsInfo, DescribesStreamsFromTheirHeaders) {
    ProcessResult clean = RunProgram(Qvdec(), {Sample(), "--info"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(Contains(clean.out, ": ivf, 60 frames, ")) << clean.out;
    EXPECT_TRUE(Contains(clean.out, "sizes: 352x288 (60)")) << clean.out;
    EXPECT_TRUE(Contains(clean.out, "duration 2.000 s")) << clean.out;
    EXPECT_TRUE(Contains(clean.out, "     0         32    9020          0  I  352x288")) << clean.out;

    ProcessResult damaged = RunProgram(Qvdec(), {"-", "--info"}, ReadBytes(DamagedSample()));
    EXPECT_EQ(damaged.status, 2) << damaged.err;
    EXPECT_EQ(damaged.out.find("standard input: ivf, 60 frames"), 0u) << damaged.out;
    EXPECT_TRUE(Contains(damaged.out, "no picture start code")) << damaged.out;
    EXPECT_TRUE(Contains(damaged.out, "frame data cut short")) << damaged.out;

    ProcessResult json = RunProgram(Qvdec(), {DamagedSample(), "--json"});
    EXPECT_EQ(json.status, 2) << json.err;
    EXPECT_EQ(json.out.front(), '{');
    EXPECT_TRUE(Contains(json.out, "\"frame_count\": 60")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"error\": \"no picture start code\"")) << json.out;
    EXPECT_TRUE(Contains(json.out, "\"end\": \"truncated IVF frame data")) << json.out;

    ProcessResult refused = RunProgram(Qvdec(), {Sample(), "--info", "--muxer", "md5"});
    EXPECT_EQ(refused.status, 1);
}

// --- Concealment ---------------------------------------------------------

size_t CountLines(const std::string& text, const std::string& part) {
    size_t n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        n += Contains(line, part) ? 1 : 0;
    return n;
}

// Without --conceal the damaged sample's four failed frames are left out of
// the picture outputs, the same on both decode paths; with it every frame is
// written (Y4M keeps its timing, PNG its numbering) and the four are
// reported as concealed on standard error, in framemd5 and in the summary.
TEST(ToolsConceal, DamagedFramesAreShownOnlyWhenAsked) {
    std::string dir = qvtest::FreshScratchDir("conceal");
    const size_t kPicture = 352 * 288 * 3 / 2;
    const size_t kHeader = std::string("YUV4MPEG2 W352 H288 F30:1 Ip A1:1 C420jpeg\n").size();
    ProcessResult plain = RunProgram(Qvdec(), {DamagedSample(), "-q", "-o", dir + "/plain.bgra"});
    EXPECT_EQ(plain.status, 2);
    ProcessResult plugin =
        RunProgram(Qvdec(), {DamagedSample(), "-q", "--plugin", "-o", dir + "/plugin.bgra"});
    EXPECT_EQ(plugin.status, 2);
    EXPECT_EQ(fs::file_size(dir + "/plain.bgra"), 56u * 352 * 288 * 4);
    EXPECT_EQ(ReadBytes(dir + "/plain.bgra"), ReadBytes(dir + "/plugin.bgra"));
    ProcessResult plain_y4m = RunProgram(Qvdec(), {DamagedSample(), "-q", "-o", dir + "/plain.y4m"});
    EXPECT_EQ(fs::file_size(dir + "/plain.y4m"), kHeader + 56 * (6 + kPicture));

    ProcessResult y4m = RunProgram(Qvdec(), {DamagedSample(), "--conceal", "-o", dir + "/c.y4m"});
    EXPECT_EQ(y4m.status, 2) << y4m.err;
    EXPECT_EQ(fs::file_size(dir + "/c.y4m"), kHeader + 60 * (6 + kPicture));
    EXPECT_EQ(CountLines(y4m.err, "; concealed: "), 4u) << y4m.err;
    EXPECT_TRUE(Contains(y4m.err, "frame 30: ")) << y4m.err;
    EXPECT_TRUE(Contains(y4m.err, "concealed: the previous picture repeated")) << y4m.err;
    EXPECT_TRUE(Contains(y4m.err, "qvdec: 60 frames, 4 failed, 4 concealed, ")) << y4m.err;

    ProcessResult lines = RunProgram(Qvdec(), {DamagedSample(), "-q", "--conceal", "--muxer", "framemd5"});
    EXPECT_EQ(CountLines(lines.out, "status=concealed size=352x288"), 4u) << lines.out;
    EXPECT_EQ(CountLines(lines.out, "md5=-"), 0u) << lines.out;
    EXPECT_EQ(CountLines(lines.out, "status=0 "), 56u);
    // The frames that decode are the same with and without concealment up
    // to the first damaged one.
    ProcessResult without = RunProgram(Qvdec(), {DamagedSample(), "-q", "--muxer", "framemd5"});
    EXPECT_EQ(lines.out.substr(0, lines.out.find("frame=12 ")),
              without.out.substr(0, without.out.find("frame=12 ")));

    RunCases({{"conceal through the plug-in", Qvdec(), {DamagedSample(), "--conceal", "--plugin"}, 1,
               "--conceal needs the decoder core", ""}});
#ifdef QV_TEST_HAVE_PNG
    ProcessResult png = RunProgram(Qvdec(), {DamagedSample(), "-q", "--conceal", "-o", dir + "/png/f_%02d.png"});
    EXPECT_EQ(png.status, 2);
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/png/f_%02d.png", i);
        EXPECT_TRUE(fs::exists(dir + name)) << name;
    }
#endif
}

// --- One vocabulary --------------------------------------------------------

TEST(ToolsVocabulary, OneSpellingAndOneSetOfWords) {
    std::string dir = qvtest::FreshScratchDir("vocabulary");
    WriteBytes(dir + "/in.y4m", MakeY4m(48, 32, 5));
    for (const std::string& tool : {Qvdec(), Qvenc()}) {
        ProcessResult version = RunProgram(tool, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out.compare(0, 2, "qv"), 0) << version.out;
        EXPECT_EQ(version.out.find(fs::path(tool).filename().string() + " "), 0u) << version.out;
        EXPECT_GT(version.out.size(), 8u);
        EXPECT_EQ(version.out.back(), '\n');
        ProcessResult help = RunProgram(tool, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(Contains(help.out, "-q, --quiet")) << help.out;
        EXPECT_TRUE(Contains(help.out, "Exit status: 0 success; 1 a bad command line")) << help.out;
    }
    // -q is quiet in both: nothing on standard error.
    ProcessResult enc = RunProgram(Qvenc(), {"-q", "-d", "2", dir + "/in.y4m", dir + "/out.ivf"});
    EXPECT_EQ(enc.status, 0);
    EXPECT_EQ(enc.err, "");
    ProcessResult dec = RunProgram(Qvdec(), {dir + "/out.ivf", "-q"});
    EXPECT_EQ(dec.status, 0);
    EXPECT_EQ(dec.err, "");
    // qvenc's per-frame lines and qvdec's per-frame MD5 lines name the
    // picture types with the same letters.
    ProcessResult report = RunProgram(Qvenc(), {"-d", "2", dir + "/in.y4m", dir + "/out2.ivf"});
    ProcessResult lines = RunProgram(Qvdec(), {dir + "/out2.ivf", "-q", "--muxer", "framemd5"});
    std::string enc_types;
    std::istringstream report_lines(report.err);
    for (std::string line; std::getline(report_lines, line);)
        if (line.compare(0, 6, "frame ") == 0)
            enc_types += line.substr(11, 1);  // "frame %4d T"
    EXPECT_EQ(enc_types, "IPDPD") << report.err;
    EXPECT_EQ(WordsAfter(lines.out, "type="), enc_types);
}

// --- Manual pages ----------------------------------------------------------

// Every option a tool's --help lists is described in its manual page.
TEST(ToolsManual, EveryOptionOfTheHelpTextIsInTheManualPage) {
    for (const char* tool : {"qvdec", "qvenc"}) {
        std::string program = std::string(tool) == "qvdec" ? Qvdec() : Qvenc();
        const Bytes page_bytes = ReadBytes(std::string(QV_SOURCE_DIR) + "/tools/" + tool + "/" +
                                           tool + ".1");
        const std::string page(page_bytes.begin(), page_bytes.end());
        ASSERT_FALSE(page.empty()) << tool;
        std::string help = RunProgram(program, {"--help"}).out;
        std::istringstream lines(help);
        int options = 0;
        for (std::string line; std::getline(lines, line);) {
            size_t at = line.find("--");
            if (line.compare(0, 2, "  ") != 0 || at == std::string::npos || at > 12)
                continue;
            std::string name = line.substr(at + 2, line.find_first_of(" =", at) - at - 2);
            // mdoc writes --name as "Fl -name".
            EXPECT_TRUE(Contains(page, "Fl -" + name)) << tool << ".1 lacks --" << name;
            ++options;
        }
        EXPECT_GT(options, 10) << help;
    }
}

}  // namespace
}  // namespace qv_test
