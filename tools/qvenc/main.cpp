// qvenc: encodes a Y4M file (8-bit 4:2:0) into an IVF file of Quorvane frames.
#include <cstdio>
#include <string>

#include "plugin/Version.h"
#include "tools/common/ToolOptions.h"
#include "tools/qvenc/CommandLine.h"
#include "tools/qvenc/EncodeRun.h"

// Turns the parse result into an exit status: help and version text go to stdout, a parse error
// goes to stderr, and a run hands the parsed options to RunEncoder, whose return value becomes the
// status.
int main(int argc, char** argv) {
    qv::EncoderOptions options;
    std::string error;
    switch (qv::ParseCommandLine(argc, argv, &options, &error)) {
    case qv::ParseResult::kHelp:
        std::printf("%s", qv::UsageText());
        return qv::kExitOk;
    case qv::ParseResult::kVersion:
        std::printf("%s\ndecoder core %s (built in)\n", qv::VersionLine("qvenc").c_str(),
                    qv::LibraryVersion());
        return qv::kExitOk;
    case qv::ParseResult::kError:
        std::fprintf(stderr, "qvenc: %s\n", error.c_str());
        return qv::kExitUsage;
    case qv::ParseResult::kRun:
        // Leaves only the switch; the other cases return, so encoding starts only on kRun.
        break;
    }
    return qv::RunEncoder(options);
}
