#include "tools/common/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/common/RetryingStream.h"

namespace qv {
namespace {

// Temporary names are unique within the process by a counter (atomic, so
// that threads of one program may open files at once) and between processes
// by the process id.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path p(path);
    std::string name = "." + p.filename().string() + ".part-" + std::to_string(::getpid()) +
                       "-" + std::to_string(++serial);
    return (p.parent_path() / name).string();
}

// The file a name leads to through symbolic links; the name itself when it
// is no link or the link leads nowhere.
std::string LinkTarget(const std::string& path) {
    std::error_code code;
    if (!std::filesystem::is_symlink(path, code))
        return path;
    std::filesystem::path target = std::filesystem::canonical(path, code);
    return code ? path : target.string();
}

// A path that exists and is not a regular file (a FIFO, /dev/null, a
// terminal) is written where it is.
bool WritesInPlace(const std::string& path) {
    // A path that does not exist gives an unknown id, so new files take the temporary route.
    FileId id = FileIdOf(path);
    return id.known && !id.regular;
}

}  // namespace

bool MakeParentDirectories(const std::string& path, std::string* error) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code code;
    std::filesystem::create_directories(parent, code);
    // The error code decides, not the return value, which is also false when the directories
    // already exist.
    if (code) {
        *error = "cannot create directory '" + parent.string() + "': " + code.message();
        return false;
    }
    return true;
}

bool CheckNotInput(const std::string& path, const FileId& input, std::string* error) {
    // Standard output may be redirected into the input file, so it is compared by identity too.
    FileId output = path == "-" ? FileIdOfStream(stdout) : FileIdOf(path);
    if (!SameFile(output, input))
        return true;
    *error = "will not write '" + path + "': it is the input file";
    return false;
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& path, const FileId& input) {
    // Must come before path_ changes: Abandon consults the old path_ to decide whether the old
    // stream is closed.
    Abandon();
    path_ = path;
    error_.clear();
    write_failed_ = false;
    if (!CheckNotInput(path, input, &error_))
        return false;
    if (path == "-") {
        file_ = RetryingStandardOutput();
        if (file_ == nullptr)
            return Fail("cannot write", errno);
        std::clearerr(file_);  // a failure of an earlier run in this process
        return true;
    }
    if (!MakeParentDirectories(path, &error_))
        return false;
    return WritesInPlace(path) ? OpenInPlace() : OpenTemporary();
}

bool OutputFile::OpenInPlace() {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0)
        file_ = OpenRetryingStream(fd, true);
    if (file_ != nullptr)
        return true;
    int error_number = errno;
    if (fd >= 0)
        ::close(fd);
    return Fail("cannot create", error_number);
}

bool OutputFile::OpenTemporary() {
    target_ = LinkTarget(path_);
    temp_ = TemporaryName(target_);
    // O_EXCL makes the open fail if the name is already taken, instead of writing into someone
    // else's file.
    int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
        file_ = ::fdopen(fd, "wb");
    if (file_ != nullptr)
        return true;
    // Saved first because close may change errno. A failed fdopen leaves the descriptor open, so
    // it is closed here.
    int error_number = errno;
    if (fd >= 0)
        ::close(fd);
    temp_.clear();
    return Fail("cannot create", error_number);
}

bool OutputFile::Write(const void* data, size_t size) {
    if (size == 0 || std::fwrite(data, 1, size, file_) == size)
        return true;
    // Stays set until the next Open, so later successful writes cannot hide a gap from Commit.
    write_failed_ = true;
    return Fail("cannot write", errno);
}

bool OutputFile::Commit() {
    // Without an open file the recorded error decides: false after a failed Open, true when a
    // successful Commit is repeated.
    if (file_ == nullptr)
        return error_.empty();
    if (write_failed_) {
        Abandon();
        return false;
    }
    // Data may still sit in the stdio buffer, so the flush and the close must both succeed before
    // the rename.
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    int error_number = ok ? 0 : errno;
    // The file is closed even if the flush failed; testing ok last keeps the first error's number.
    if (path_ != "-" && std::fclose(file_) != 0 && ok) {  // standard output stays open
        ok = false;
        error_number = errno;
    }
    // Cleared before the rename, so the Abandon below does not close the file twice.
    file_ = nullptr;
    if (ok && !temp_.empty()) {
        ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
        error_number = errno;
    }
    if (ok) {
        // The temporary name is gone after the rename; clearing it leaves a later Abandon nothing
        // to remove.
        temp_.clear();
        return true;
    }
    Abandon();
    return Fail("cannot write", error_number);
}

void OutputFile::Abandon() {
    if (file_ != nullptr && path_ != "-")
        std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty())
        std::remove(temp_.c_str());
    temp_.clear();
}

bool OutputFile::Fail(const std::string& what, int error_number) {
    error_ = what + " '" + path_ + "': " +
             (error_number != 0 ? std::strerror(error_number) : "unknown error");
    return false;
}

}  // namespace qv
