// --version of both tools: the program's version, the decoder core built
// into it, and for qvdec the version the plug-in it would load carries.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ProcessRunner.h"

namespace {

using qv_test::ProcessResult;
using qv_test::RunProgram;

const std::string kVersion = QV_TEST_VERSION;

TEST(ToolsVersion, ProgramCoreAndPlugin) {
    ProcessResult qvenc = RunProgram(qv_test::Qvenc(), {"--version"});
    EXPECT_EQ(qvenc.status, 0);
    EXPECT_EQ(qvenc.out, "qvenc " + kVersion + "\ndecoder core " + kVersion + " (built in)\n");

    ProcessResult qvdec = RunProgram(qv_test::Qvdec(), {"--version"});
    EXPECT_EQ(qvdec.status, 0);
    EXPECT_EQ(qvdec.out, "qvdec " + kVersion + "\ndecoder core " + kVersion +
                             " (built in)\nplug-in " + kVersion + " ('" + QV_TEST_PLUGIN +
                             "')\n");
}

}  // namespace
