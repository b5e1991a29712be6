// qvenc's run after its command line: read Y4M, encode, write IVF (and the
// reconstruction), verify, report on standard error.
#pragma once

#include "tools/qvenc/CommandLine.h"

namespace qv {

// The exit status (ExitStatus, or 128 + a signal that stopped it).
int RunEncoder(const EncoderOptions& options);

// The warning for a target bitrate the encoder missed by more than a
// quarter, or "" when it came near enough.
std::string BitrateWarning(int64_t target, double reached);

}  // namespace qv
