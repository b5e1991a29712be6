// A stdio stream over a descriptor whose writes go on when a signal
// interrupts them. The tools catch SIGINT and SIGTERM without SA_RESTART, so
// that a read waiting on a pipe returns at once; but then a write waiting for
// a slow reader of a pipe or FIFO returns EINTR too, stdio drops what it
// held, and the reader is left with a picture cut off in the middle. Through
// this stream the write finishes, and the tool stops after the frame in hand
// as it does elsewhere. A second signal ends the wait (the write fails), so a
// reader that never reads cannot hold a tool forever.
#pragma once

#include <cstdio>

namespace qv {

// Null when the stream cannot be made. `owns_fd`: fclose() closes `fd` too.
std::FILE* OpenRetryingStream(int fd, bool owns_fd);
// Standard output as such a stream, made on first use and shared by every
// output written there, so their lines stay in the order written; it is
// flushed by each output, closed only at exit.
std::FILE* RetryingStandardOutput();

}  // namespace qv
