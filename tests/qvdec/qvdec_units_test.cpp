// The pieces of qvdec that do not decode: file name patterns, the command
// line, the raw frame reader, where the plug-in is looked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/CpuFeatures.h"
#include "tests/qvdec/QvdecHarness.h"
#include "tests/support/CpuLevels.h"
#include "tests/support/ScratchDir.h"
#include "tools/common/FileNamePattern.h"
#include "tools/qvdec/FrameSource.h"
#include "tools/qvdec/Muxer.h"
#include "tools/qvdec/Options.h"
#include "tools/qvdec/PluginLocation.h"

namespace {

TEST(FileNamePattern, FormatsAndRefuses) {
    struct Case {
        const char* pattern;
        bool ok;
        uint32_t number;
        const char* name;
        bool single = false;  // one picture is written
    };
    const Case cases[] = {
        {"out_%04d.png", true, 7, "out_0007.png"},
        // One picture may have a plain name, taken as it is; a pattern is
        // still formatted, and a % still needs to be a %d.
        {"thumb.png", true, 9, "thumb.png", true},
        {"dir/a_%d.png", true, 3, "dir/a_3.png", true},
        {"100%_x.png", false, 0, "", true},
        {"out_%04d.png", true, 123456, "out_123456.png"},
        {"f%d.png", true, 42, "f42.png"},
        {"f%3d.png", true, 5, "f  5.png"},
        {"dir/%02d_frame.png", true, 3, "dir/03_frame.png"},
        {"100%%_%d.png", true, 1, "100%_1.png"},
        {"out.png", false, 0, ""},
        {"out_%s.png", false, 0, ""},
        {"out_%d_%d.png", false, 0, ""},
        {"out_%", false, 0, ""},
        {"out_%0123456789012d.png", false, 0, ""},
    };
    for (const Case& c : cases) {
        qv::FileNamePattern pattern;
        std::string error;
        ASSERT_EQ(pattern.Parse(c.pattern, &error, c.single), c.ok) << c.pattern;
        if (c.ok) {
            EXPECT_EQ(pattern.Format(c.number), c.name) << c.pattern;
        } else {
            EXPECT_NE(error.find("%d"), std::string::npos) << error;
        }
    }
}

// The extension is matched without regard to case, so A.PNG gives png. It needs its dot: a file
// called just md5 gives no guess, and neither does ivf, which is an input format here.
TEST(Muxer, GuessedFromTheExtension) {
    struct Case {
        const char* path;
        const char* muxer;  // null: no guess
    };
    const Case cases[] = {
        {"a.y4m", "y4m"},           {"a.yuv", "yuv"},       {"out/f_%04d.png", "png"},
        {"A.PNG", "png"},           {"a.bgra", "bgra"},     {"a.framemd5", "framemd5"},
        {"a.md5", "md5"},           {"a.ivf", nullptr},     {"-", nullptr},
        {"/dev/null", nullptr},     {"md5", nullptr},
    };
    for (const Case& c : cases) {
        std::string name;
        bool guessed = qvdec::GuessMuxer(c.path, &name);
        EXPECT_EQ(guessed, c.muxer != nullptr) << c.path;
        // What name holds after a failed guess is left open, so it is compared only when a guess
        // is due.
        if (c.muxer != nullptr) {
            EXPECT_EQ(name, c.muxer) << c.path;
        }
    }
}

// Runs the parser on a command line given as one string of words.
bool Parse(const std::vector<std::string>& words, qvdec::Options* options, std::string* error) {
    // The command is destroyed on return while the callers go on reading options, so nothing in
    // options may point into its argv.
    qvdec_test::CommandLine command(words);
    return qvdec::ParseOptions(command.argc(), command.argv(), options, error);
}

TEST(Options, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> words;
        const char* muxer;
        const char* output;
        uint32_t limit, skip;
        bool plugin;
        const char* plugin_path;
    };
    const Case cases[] = {
        // Without -o the pictures go to standard output as y4m (refused on
        // a terminal when the program runs).
        {{"in.ivf"}, "y4m", "-", 0, 0, false, ""},
        {{"in.ivf", "--verify", "0123456789abcdef0123456789abcdef"}, "null", "", 0, 0, false, ""},
        {{"in.ivf", "--frametimes", "t.txt"}, "null", "", 0, 0, false, ""},
        {{"in.ivf", "-o", "out_%03d.png"}, "png", "out_%03d.png", 0, 0, false, ""},
        {{"in.ivf", "-o", "frames/"}, "png", "frames/frame_%04d.png", 0, 0, false, ""},
        {{"in.ivf", "--muxer", "png", "-o", "frames/"}, "png", "frames/frame_%04d.png", 0, 0,
         false, ""},
        {{"in.ivf", "--limit", "1", "-o", "thumb.png"}, "png", "thumb.png", 1, 0, false, ""},
        {{"in.ivf", "--frame", "7", "-o", "thumb.png"}, "png", "thumb.png", 1, 7, false, ""},
        {{"in.ivf", "--frame=0", "-o", "t.y4m"}, "y4m", "t.y4m", 1, 0, false, ""},
        {{"in.ivf", "--output=x.y4m", "--limit", "5", "--skip=2"}, "y4m", "x.y4m", 5, 2, false, ""},
        {{"--muxer", "framemd5", "in.ivf"}, "framemd5", "-", 0, 0, false, ""},
        {{"in.ivf", "--muxer=yuv", "-o", "pictures.raw"}, "yuv", "pictures.raw", 0, 0, false, ""},
        {{"in.ivf", "--plugin", "-o", "a.bgra"}, "bgra", "a.bgra", 0, 0, true, ""},
        {{"in.ivf", "--plugin", "lib/x.so", "-q", "--muxer=null"}, "null", "", 0, 0, true,
         "lib/x.so"},
        {{"in.ivf", "--plugin=/opt/y.so.1", "--muxer", "null"}, "null", "", 0, 0, true,
         "/opt/y.so.1"},
        {{"--plugin", "libz.so.1.2", "in.ivf", "--muxer", "null"}, "null", "", 0, 0, true,
         "libz.so.1.2"},
        // Only a library's name is taken as the path after a bare --plugin.
        {{"--plugin", "in.ivf", "-o", "a.md5"}, "md5", "a.md5", 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        qvdec::Options o;
        std::string error;
        ASSERT_TRUE(Parse(c.words, &o, &error)) << c.words[0] << ": " << error;
        EXPECT_EQ(o.input, "in.ivf");
        EXPECT_EQ(o.muxer, c.muxer);
        EXPECT_EQ(o.output, c.output);
        EXPECT_EQ(o.limit, c.limit);
        EXPECT_EQ(o.skip, c.skip);
        EXPECT_EQ(o.use_plugin, c.plugin);
        EXPECT_EQ(o.plugin_path, c.plugin_path);
    }
}

TEST(Options, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> words;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no input file"},
        {{"a.ivf", "b.ivf"}, "more than one input"},
        {{"in.ivf", "--limit", "x"}, "--limit needs a whole number"},
        {{"in.ivf", "--skip=-1"}, "--skip needs a whole number"},
        {{"in.ivf", "--limit", "99999999999"}, "--limit needs a whole number"},
        {{"in.ivf", "--muxer", "avi"}, "--muxer: unknown format 'avi'"},
        {{"in.ivf", "-o", "out.mkv"}, "cannot tell the output format from 'out.mkv'"},
        {{"in.ivf", "--muxer", "png"}, "--muxer png needs -o"},
        {{"in.ivf", "--frobnicate"}, "unrecognised option '--frobnicate'"},
        {{"in.ivf", "-o"}, "missing value for '-o'"},
        {{"in.ivf", "--skip", "7x"}, "--skip needs a whole number from 0 to 4294967295, not '7x'"},
        {{"in.ivf", "--cpu", "mmx"}, "--cpu: unknown level 'mmx' (the levels here are c, "},
        {{"in.ivf", "--limit", "0"}, "--limit 0 would decode nothing; leave --limit out"},
        {{"in.ivf", "--frame", "3", "--skip", "2"}, "--frame N stands for --skip N --limit 1"},
        {{"in.ivf", "--limit=1", "--frame", "3"}, "--frame N stands for --skip N --limit 1"},
        {{"in.ivf", "--frame", "x"}, "--frame needs a whole number"},
        {{"in.ivf", "--muxer", "y4m", "-o", "frames/"}, "-o 'frames/' is a directory"},
        {{"in.ivf", "--plugin"}, "--plugin hands out BGRA pixels, not the samples y4m holds"},
        {{"in.ivf", "--png-level", "13"}, "--png-level needs a whole number from 0 to 12"},
        {{"in.ivf", "--cpu=c", "--plugin"}, "--cpu applies to the core path"},
    };
    for (const Case& c : cases) {
        qvdec::Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.words, &o, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << "got: " << error;
    }
}

// Each level is taken where this build and this CPU have it, and refused
// elsewhere with the levels there are (neon on x86, avx2 on a CPU without
// it, neon on ARM without NEON).
TEST(Options, CpuLevelsMaskFeatures) {
    struct Case {
        std::vector<std::string> words;
        unsigned mask;
    };
    const Case cases[] = {
        {{"in.ivf"}, ~0u},
        {{"in.ivf", "--cpu", "auto"}, ~0u},
        {{"in.ivf", "--cpu", "c"}, 0u},
        {{"in.ivf", "--cpu=sse2"}, kCpuSse2},
        {{"in.ivf", "--cpu", "sse41"}, kCpuSse2 | kCpuSse41},
        {{"--cpu", "avx2", "in.ivf"}, kCpuSse2 | kCpuSse41 | kCpuAvx2},
        {{"in.ivf", "--cpu", "neon"}, kCpuNeon},
    };
    const std::string here = CpuLevelNamesHere();
    for (const Case& c : cases) {
        qvdec::Options o;
        std::string error;
        bool available = c.mask == ~0u || (c.mask & ~GetDetectedCpuFeatures()) == 0;
        EXPECT_EQ(Parse(c.words, &o, &error), available) << c.words.back() << ": " << error;
        if (available)
            EXPECT_EQ(o.cpu_mask, c.mask) << c.words.back();
        else {
            EXPECT_NE(error.find("; the levels here are " + here), std::string::npos) << error;
            const bool built = (c.mask & ~GetBuiltCpuFeatures()) == 0;
            EXPECT_NE(error.find(built ? ": this CPU lacks " : ": this build has no "),
                      std::string::npos)
                << error;
        }
    }
}

// An existing file of that name is replaced. If the file cannot be opened the path is returned all
// the same, and it is left to the caller's checks to notice.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = qvtest::ScratchDir() + "/units_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// Input cut off inside a frame hands over what there is of that frame, as
// the last one; a length beyond the limit is an error.
TEST(RawSource, ReadsFramesAndTruncatedLastFrames) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t frames;  // read before the end or the error
        const char* error;  // null: a clean end
        qvdec::ReadStatus last;
        std::vector<uint8_t> last_frame;  // what a truncated frame holds
    };
    using qvdec::ReadStatus;
    const Case cases[] = {
        {"two", {2, 0, 0, 0, 0xaa, 0xbb, 0, 0, 0, 0}, 2, nullptr, ReadStatus::kEnd, {}},
        {"short_length", {1, 0, 0, 0, 0xaa, 3, 0}, 1, "truncated frame length at frame 1",
         ReadStatus::kTruncated, {}},
        {"short_data", {4, 0, 0, 0, 1, 2, 3}, 0, "truncated frame data (3 of 4 bytes) at frame 0",
         ReadStatus::kTruncated, {1, 2, 3}},
        {"huge", {0, 0, 0, 0x7f}, 0, "claims", ReadStatus::kError, {}},
    };
    // Raw frames are told from other input by a first frame that looks like
    // a picture; these are read as raw frames whatever they hold.
    auto open_raw = [](const std::string& path, std::string* error) {
        qv::InputStream input;
        EXPECT_TRUE(input.Open(path));
        return qvdec::OpenRawSource(std::move(input), error);
    };
    for (const Case& c : cases) {
        std::string error;
        auto source = open_raw(WriteFile(c.name, c.bytes), &error);
        ASSERT_NE(source, nullptr) << error;
        EXPECT_STREQ(source->kind(), "raw");
        std::vector<uint8_t> frame;
        std::vector<std::vector<uint8_t>> frames;
        qvdec::ReadStatus status;
        qvdec::FrameMeta meta;
        while ((status = source->Read(&frame, &meta)) == qvdec::ReadStatus::kFrame)
            frames.push_back(frame);
        EXPECT_EQ(frames.size(), c.frames) << c.name;
        EXPECT_EQ(status, c.last) << c.name;
        if (c.error != nullptr) {
            EXPECT_NE(source->error().find(c.error), std::string::npos) << source->error();
        }
        if (status == ReadStatus::kTruncated) {
            EXPECT_EQ(frame, c.last_frame) << c.name;
        }
    }
    std::string error;
    auto two = open_raw(WriteFile("two", cases[0].bytes), &error);
    std::vector<uint8_t> frame;
    qvdec::FrameMeta meta;
    ASSERT_EQ(two->Read(&frame, &meta), qvdec::ReadStatus::kFrame);
    EXPECT_EQ(frame, (std::vector<uint8_t>{0xaa, 0xbb}));
    EXPECT_EQ(meta.offset, 0u);
    ASSERT_EQ(two->Read(&frame, &meta), qvdec::ReadStatus::kFrame);
    EXPECT_TRUE(frame.empty());
    EXPECT_EQ(meta.offset, 6u);
}

// The plug-in built with qvdec is found from the program's file: the program
// of this build finds the library of this build; a library placed beside a
// program is preferred to the build tree's, and so is one in the installed
// layout (bin/qvdec with the library directory of the install prefix).
TEST(PluginLocation, FoundFromTheProgram) {
    namespace fs = std::filesystem;
    const fs::path program = QVDEC_TEST_PROGRAM;
    const fs::path library = QVDEC_TEST_PLUGIN;
    // Compares the files themselves, as the two paths may be spelled differently.
    EXPECT_TRUE(fs::equivalent(qvdec::PluginBeside(program.string()), library));

    fs::path dir = fs::path(qvtest::ScratchDir()) / "location";
    // A library left by an earlier run would be found before this run places it, and copy_file
    // fails on a file that already exists.
    fs::remove_all(dir);
    struct Layout {
        const char* name;
        fs::path program;  // relative to its own directory under `dir`
        fs::path library;
    };
    const Layout layouts[] = {
        {"copied pair", "qvdec", library.filename()},
        {"installed pair", fs::path("bin") / "qvdec",
         fs::path("bin") / QVDEC_TEST_PLUGIN_DIR_INSTALLED / library.filename()},
    };
    for (const Layout& layout : layouts) {
        fs::path root = dir / layout.name;
        fs::path copy = root / layout.program;
        fs::create_directories(copy.parent_path());
        fs::copy_file(program, copy);
        // The comparisons below are by path elements, not by file, so any ".." must be folded away
        // first: bin/../lib would become lib.
        fs::path placed = (root / layout.library).lexically_normal();
        // Checked before the library is in place, so that the match below can only come from
        // placing it.
        EXPECT_NE(fs::path(qvdec::PluginBeside(copy.string())), placed) << layout.name;
        fs::create_directories(placed.parent_path());
        fs::copy_file(library, placed);
        EXPECT_EQ(fs::path(qvdec::PluginBeside(copy.string())), placed) << layout.name;
    }
}

// The running program's own file with links resolved (so that a link to
// qvdec elsewhere still finds the library), not its argv[0] and, under an
// emulator, not the emulator.
TEST(PluginLocation, ProgramFileIsTheRunningProgram) {
    namespace fs = std::filesystem;
    // The argument names no real program, so the file name expected next cannot have been taken
    // from it.
    std::string self = qvdec::ProgramFile("ignored");
    // This is the test executable's own name and has to follow it if that is renamed.
    EXPECT_EQ(fs::path(self).filename(), "qvdec_test");
    EXPECT_FALSE(fs::is_symlink(self)) << self;
}

}  // namespace
