/*
 * Serves bytes from a small look-ahead buffer first and from the stream after that. Peek fills the
 * buffer without moving the offset, and Read drains it before calling fread, so peeking loses
 * nothing even on a pipe.
 */
#include "tools/common/InputStream.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace qv {

InputStream::~InputStream() { Release(); }

// Assignment can be used here because the default member initialisers have already run, so Release
// finds no file to close.
InputStream::InputStream(InputStream&& other) noexcept { *this = std::move(other); }

InputStream& InputStream::operator=(InputStream&& other) noexcept {
    if (this == &other)
        return *this;
    Release();
    file_ = std::exchange(other.file_, nullptr);
    owns_file_ = std::exchange(other.owns_file_, false);
    name_ = std::move(other.name_);
    id_ = other.id_;
    std::memcpy(ahead_, other.ahead_, sizeof ahead_);
    ahead_size_ = std::exchange(other.ahead_size_, 0);
    offset_ = other.offset_;
    failed_ = other.failed_;
    read_errno_ = other.read_errno_;
    return *this;
}

void InputStream::Release() {
    // Standard input is borrowed: it is forgotten here but not closed.
    if (file_ != nullptr && owns_file_)
        std::fclose(file_);
    file_ = nullptr;
    owns_file_ = false;
}

bool InputStream::Open(const std::string& path) {
    Release();
    name_ = path;
    ahead_size_ = 0;
    offset_ = 0;
    failed_ = false;
    if (path == "-") {
        file_ = stdin;
        id_ = FileIdOfStream(stdin);
        return true;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        failed_ = true;
        read_errno_ = errno;
        return false;
    }
    owns_file_ = true;
    id_ = FileIdOfStream(file_);
    return true;
}

size_t InputStream::Peek(uint8_t* out, size_t size) {
    // The buffer bounds a peek: asking for 20 bytes gives at most 16.
    if (size > sizeof ahead_)
        size = sizeof ahead_;
    while (ahead_size_ < size && file_ != nullptr) {
        size_t got = std::fread(ahead_ + ahead_size_, 1, size - ahead_size_, file_);
        ahead_size_ += got;
        // Zero bytes mean the end of the input or an error; bytes gathered in earlier rounds are
        // still returned.
        if (got == 0) {
            if (std::ferror(file_)) {
                failed_ = true;
                read_errno_ = errno;
            }
            break;
        }
    }
    size_t n = ahead_size_ < size ? ahead_size_ : size;
    std::memcpy(out, ahead_, n);
    return n;
}

size_t InputStream::Read(void* out, size_t size) {
    auto* bytes = static_cast<uint8_t*>(out);
    size_t n = ahead_size_ < size ? ahead_size_ : size;
    std::memcpy(bytes, ahead_, n);
    // Moves the rest to the front, so ahead_[0] is the next unread byte: after peeking 16 and
    // reading 4, 12 remain.
    std::memmove(ahead_, ahead_ + n, ahead_size_ - n);
    ahead_size_ -= n;
    // A pipe hands its data over in pieces; fread keeps reading until the
    // request is met or the writer has closed its end.
    if (n < size && file_ != nullptr) {
        // Reached with the look-ahead already drained, which keeps the bytes in file order.
        n += std::fread(bytes + n, 1, size - n, file_);
        if (std::ferror(file_)) {
            failed_ = true;
            read_errno_ = errno;
        }
    }
    offset_ += n;
    return n;
}

std::string InputStream::ReadError() const {
    return read_errno_ != 0 ? std::strerror(read_errno_) : "read error";
}

}  // namespace qv
