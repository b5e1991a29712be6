/*
 * Writes bytes to a named file or to standard output through one stdio stream. Open stores the
 * path that later failure messages quote, Write hands blocks to the stream, and Close finds out
 * whether the buffered data went out. The destructor closes too but drops the result, so a caller
 * who must know about lost data calls Close itself.
 */
#include "tools/qvdec/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace qvdec {

bool MakeParentDirectories(const std::string& path, std::string* error) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "out.yuv" has no parent, so there is nothing to create.
    if (parent.empty())
        return true;
    std::error_code code;
    std::filesystem::create_directories(parent, code);
    if (code) {
        *error = "cannot create directory '" + parent.string() + "': " + code.message();
        return false;
    }
    return true;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::Open(const std::string& path) {
    path_ = path;
    if (path == "-") {
        file_ = stdout;
        return true;
    }
    if (!MakeParentDirectories(path, &error_))
        return false;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr || Fail("cannot create");
}

bool OutputFile::Write(const void* data, size_t size) {
    if (size == 0 || std::fwrite(data, 1, size, file_) == size)
        return true;
    return Fail("cannot write");
}

bool OutputFile::Close() {
    if (file_ == nullptr)
        return true;
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    if (file_ != stdout)
        ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok || Fail("cannot write");
}

bool OutputFile::Fail(const char* what) {
    error_ = std::string(what) + " '" + path_ + "': " + std::strerror(errno);
    return false;
}

}  // namespace qvdec
