#include "tools/qvdec/FrameSource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qvdec {

std::unique_ptr<FrameSource> OpenFrameSource(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    char signature[4] = {0, 0, 0, 0};
    size_t got = std::fread(signature, 1, sizeof signature, file);
    bool failed = std::ferror(file) != 0;
    int read_errno = errno;
    std::fclose(file);
    if (failed) {
        *error = "cannot read '" + path + "': " + std::strerror(read_errno);
        return nullptr;
    }
    if (got == 0) {
        *error = "'" + path + "' is empty";
        return nullptr;
    }
    if (got == sizeof signature && std::memcmp(signature, "DKIF", 4) == 0)
        return OpenIvfSource(path, error);
    return OpenRawSource(path, error);
}

}  // namespace qvdec
