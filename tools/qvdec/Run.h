// The whole program: parse the command line, decode, write, report.
#pragma once

#include <cstdio>

#include "tools/common/ToolOptions.h"

namespace qvdec {

// The tools' exit statuses (qv::ExitStatus).
enum ExitStatus {
    kExitOk = qv::kExitOk,
    kExitFatal = qv::kExitUsage,          // input, output or command line unusable
    kExitFramesFailed = qv::kExitFailed,  // every frame was tried, some failed
};

// Messages go to `log`; the program's return value is returned.
int Run(int argc, char** argv, std::FILE* log);

}  // namespace qvdec
