#include "tools/common/RetryingStream.h"

#include <unistd.h>

#include <cerrno>

#include "tools/common/Interrupt.h"

namespace qv {
namespace {

struct Descriptor {
    int fd;
    bool owned;
};

// Writes all of `data` unless the descriptor fails or a second signal asks
// to stop; 0 then (the stream's error), with errno saying why.
ssize_t WriteAll(void* cookie, const char* data, size_t size) {
    const int fd = static_cast<Descriptor*>(cookie)->fd;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR || InterruptCount() > 1)
            return 0;
    }
    return static_cast<ssize_t>(done);
}

int CloseDescriptor(void* cookie) {
    Descriptor* d = static_cast<Descriptor*>(cookie);
    int rc = d->owned ? ::close(d->fd) : 0;
    delete d;
    return rc;
}

std::FILE* OpenCookie(Descriptor* d, cookie_close_function_t* close) {
    cookie_io_functions_t functions{};
    functions.write = WriteAll;
    functions.close = close;
    return ::fopencookie(d, "wb", functions);
}

}  // namespace

std::FILE* OpenRetryingStream(int fd, bool owns_fd) {
    Descriptor* d = new Descriptor{fd, owns_fd};
    std::FILE* file = OpenCookie(d, CloseDescriptor);
    if (file == nullptr)
        delete d;
    return file;
}

std::FILE* RetryingStandardOutput() {
    // Its record lives as long as the program, so it is not on the heap. The
    // stream is closed at exit (the descriptor stays open: no close
    // function), so that none of its blocks outlives the program.
    static Descriptor out{STDOUT_FILENO, false};
    static struct Stream {
        Stream() {
            std::fflush(stdout);
            file = OpenCookie(&out, nullptr);
        }
        ~Stream() {
            if (file != nullptr)
                std::fclose(file);
        }
        std::FILE* file;
    } stream;
    return stream.file;
}

}  // namespace qv
