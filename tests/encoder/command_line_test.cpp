#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/qvenc/CommandLine.h"

namespace {

qv::ParseResult Parse(std::vector<std::string> args, qv::EncoderOptions* options,
                      std::string* error) {
    args.insert(args.begin(), "qvenc");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return qv::ParseCommandLine(static_cast<int>(args.size()), argv.data(), options, error);
}

TEST(CommandLine, OptionsReachTheConfiguration) {
    qv::EncoderOptions o;
    std::string error;
    ASSERT_EQ(Parse({"-q", "12", "--keyint", "30", "-d", "2", "-e", "1", "-f", "9", "--start",
                     "3", "--no-4v", "--no-skip", "--no-intra-mb", "--stuffing", "7",
                     "--extra-info", "2", "--recon", "r.y4m", "--verify", "--stats", "-Q",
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
    EXPECT_EQ(o.input, "in.y4m");
    EXPECT_EQ(o.output, "out.ivf");

    qv::EncoderOptions both;
    ASSERT_EQ(Parse({"-b", "250000", "--dquant-sweep", "a", "b"}, &both, &error),
              qv::ParseResult::kError);  // the sweep and rate control exclude each other
    qv::EncoderOptions rate;
    ASSERT_EQ(Parse({"--bitrate", "250000", "a", "b"}, &rate, &error), qv::ParseResult::kRun);
    EXPECT_EQ(rate.config.bitrate, 250000);
}

TEST(CommandLine, RefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"-q", "0", "a", "b"}, "bad value '0'"},
        {{"-q", "32", "a", "b"}, "bad value '32'"},
        {{"-q", "8x", "a", "b"}, "bad value '8x'"},
        {{"-e", "2", "a", "b"}, "bad value '2'"},
        {{"-b", "-5", "a", "b"}, "bad value '-5'"},
        {{"--extra-info", "65", "a", "b"}, "bad value '65'"},
        {{"--frobnicate", "a", "b"}, "unknown option"},
        {{"a", "-q"}, "needs a value"},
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
}

}  // namespace
