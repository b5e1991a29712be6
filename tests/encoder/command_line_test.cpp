/*
 * Checks the command line parser of the encoder tool from the outside. A helper turns a list of
 * strings into the argc and argv pair that a real program receives, and the tests compare the
 * returned result, the filled options and the error text. One test covers accepted input, with
 * short and long option names; the other covers refusals and the two informational exits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qvenc/CommandLine.h"

namespace {

// Takes args by value because the parser gets writable char pointers into these strings, so they
// must be private copies that live until the call returns.
qv::ParseResult Parse(std::vector<std::string> args, qv::EncoderOptions* options,
                      std::string* error) {
    args.insert(args.begin(), "qvenc");
    std::vector<char*> argv;
    // The pointers are collected after the program name is inserted, since insertion may move the
    // strings and leave earlier pointers dangling.
    for (std::string& a : args)
        argv.push_back(a.data());
    // The closing null follows the argv convention and is not counted: argc comes from args, so
    // {"a"} gives argc 2 and three pointers.
    argv.push_back(nullptr);
    return qv::ParseCommandLine(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(CommandLine, OptionsReachTheConfiguration) {
    qv::EncoderOptions o;
    std::string error;
    ASSERT_EQ(Parse({"-Q", "12", "--keyint", "30", "-d", "2", "-e", "1", "-f", "9", "--start",
                     "3", "--no-4v", "--no-skip", "--no-intra-mb", "--stuffing", "7",
                     "--extra-info", "2", "--recon", "r.y4m", "--verify", "--stats", "-q",
                     "in.y4m", "out.ivf"},
                    &o, &error),
              qv::ParseResult::kRun)
        << error;
    EXPECT_EQ(o.config.quant, 12);
    EXPECT_EQ(o.config.keyint, 30);
    EXPECT_EQ(o.config.disposable, 2);
    EXPECT_EQ(o.config.version, 1);
    EXPECT_EQ(o.frames, 9);
    EXPECT_EQ(o.start, 3);
    EXPECT_FALSE(o.config.use_4v);
    EXPECT_FALSE(o.config.use_skip);
    EXPECT_FALSE(o.config.use_intra_mb);
    EXPECT_EQ(o.config.stuffing, 7);
    EXPECT_EQ(o.config.extra_info, 2);
    EXPECT_EQ(o.recon, "r.y4m");
    EXPECT_TRUE(o.verify);
    EXPECT_TRUE(o.stats);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.input.path, "in.y4m");
    EXPECT_EQ(o.output, "out.ivf");

    qv::EncoderOptions both;
    ASSERT_EQ(Parse({"-b", "250000", "--dquant-sweep", "a", "b"}, &both, &error),
              qv::ParseResult::kError);  // the sweep and rate control exclude each other
    qv::EncoderOptions rate;
    ASSERT_EQ(Parse({"--bitrate", "250000", "--qp", "9", "--quiet", "a", "b"}, &rate, &error),
              qv::ParseResult::kRun);
    EXPECT_EQ(rate.config.bitrate, 250000);
    EXPECT_EQ(rate.config.quant, 9);
    EXPECT_TRUE(rate.quiet);
}

TEST(CommandLine, RefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Reasons are matched as substrings, which lets the --bitrate entry stop before the upper
    // limit. In {"-q", "8", "a", "b"} the flag -q takes no value, so 8 becomes a third positional
    // argument and the count is wrong.
    const std::vector<Case> cases = {
        {{"-Q", "0", "a", "b"}, "--qp needs a whole number from 1 to 31, not '0'"},
        {{"--qp=32", "a", "b"}, "--qp needs a whole number from 1 to 31, not '32'"},
        {{"-Q", "8x", "a", "b"}, "--qp needs a whole number from 1 to 31, not '8x'"},
        {{"-e", "2", "a", "b"}, "--escape-version needs a whole number from 0 to 1, not '2'"},
        {{"-b", "-5", "a", "b"}, "--bitrate needs a whole number from 1 to"},
        {{"--extra-info", "65", "a", "b"}, "--extra-info needs a whole number from 0 to 64"},
        {{"--frobnicate", "a", "b"}, "unrecognised option '--frobnicate'"},
        {{"-q", "8", "a", "b"}, "expected an input"},
        {{"a", "-Q"}, "missing value for '-Q'"},
        {{"a"}, "expected an input"},
        {{"a", "b", "c"}, "expected an input"},
    };
    for (const Case& c : cases) {
        qv::EncoderOptions o;
        std::string error;
        EXPECT_EQ(Parse(c.args, &o, &error), qv::ParseResult::kError) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    qv::EncoderOptions o;
    std::string error;
    EXPECT_EQ(Parse({"--help"}, &o, &error), qv::ParseResult::kHelp);
    EXPECT_EQ(Parse({"--version"}, &o, &error), qv::ParseResult::kVersion);
}

}  // namespace
