// The whole program: parse the command line, decode, write, report.
#pragma once

#include <cstdio>

namespace qvdec {

enum ExitStatus {
    kExitOk = 0,
    kExitFatal = 1,         // input, output or command line unusable
    kExitFramesFailed = 2,  // every frame was tried, some failed
};

// Messages go to `log`; the program's return value is returned.
int Run(int argc, char** argv, std::FILE* log);

}  // namespace qvdec
