/*
 * Counts the bytes written to a C stream so that Patch overwrites only what is already there, and
 * closes an owned stream once, in Finish or else in the destructor.
 */
#include "tools/common/FileSink.h"

#include <climits>

namespace qv {

FileSink::~FileSink() {
    if (owned_ && file_ != nullptr)
        std::fclose(file_);
}

std::unique_ptr<FileSink> FileSink::Create(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    return std::make_unique<FileSink>(file, true, true);
}

bool FileSink::Write(const void* data, size_t size) {
    if (file_ == nullptr || (size != 0 && std::fwrite(data, 1, size, file_) != size))
        return false;
    size_ += size;
    return true;
}

bool FileSink::Patch(uint64_t offset, const void* data, size_t size) {
    // Testing offset first keeps size_ - offset from wrapping around.
    if (!seekable_ || file_ == nullptr || offset > size_ || size > size_ - offset ||
        offset > static_cast<uint64_t>(LONG_MAX))
        return false;
    // Goes back to the end so that the next Write appends.
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(data, 1, size, file_) == size && std::fseek(file_, 0, SEEK_END) == 0;
}

bool FileSink::Finish() {
    if (file_ == nullptr)
        return true;
    bool ok = std::fflush(file_) == 0;
    if (owned_) {
        // fclose stands first so that a failed flush still closes the file.
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
    }
    return ok;
}

}  // namespace qv
