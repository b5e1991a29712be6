// A file read once from start to end: a named file or standard input ("-"),
// so pipes and FIFOs work as well as regular files. The first bytes can be
// looked at before they are read, which is how a format is told from its
// signature without opening the file a second time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/ByteIo.h"
#include "tools/common/FileIdentity.h"

namespace qv {

class InputStream : public ByteSource {
public:
    InputStream() = default;
    ~InputStream() override;
    InputStream(InputStream&& other) noexcept;
    InputStream& operator=(InputStream&& other) noexcept;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Opens `path`; "-" is standard input. False with error() set.
    bool Open(const std::string& path);
    // Fills `out` with up to `size` of the next bytes without consuming them;
    // returns how many there were (fewer only at the end of the input).
    size_t Peek(uint8_t* out, size_t size);
    // Reads up to `size` bytes; fewer only at the end of the input or on an
    // error (failed() then tells).
    size_t Read(void* out, size_t size) override;
    bool failed() const override { return failed_; }
    // Bytes consumed so far: the offset of the next byte in the file.
    uint64_t offset() const override { return offset_; }
    const std::string& name() const { return name_; }
    // The error of the last failed read in words.
    std::string ReadError() const override;
    const FileId& id() const { return id_; }

private:
    void Release();

    std::FILE* file_ = nullptr;
    bool owns_file_ = false;
    std::string name_;
    FileId id_;
    uint8_t ahead_[16] = {};
    size_t ahead_size_ = 0;
    uint64_t offset_ = 0;
    bool failed_ = false;
    int read_errno_ = 0;
};

}  // namespace qv
