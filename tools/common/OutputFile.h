// A file the tools write: "-" is standard output; a missing parent directory
// is created. A regular file is written under a temporary name in its own
// directory and takes its real name only when Commit() finds it complete, so
// an interrupted or failed run never leaves a half-written file behind (nor
// clobbers an older file of that name); a name that is a symbolic link
// stands for the file it leads to, and the link stays. FIFOs, devices and
// standard output are written directly, through a stream that finishes a
// write a signal interrupts (RetryingStream). An output that is the input
// file is refused before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/common/FileIdentity.h"

namespace qv {

class OutputFile {
public:
    OutputFile() = default;
    // Abandon()s a file that was not committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with error() set; `input` is the file being read, if any.
    bool Open(const std::string& path, const FileId& input = FileId());
    bool Write(const void* data, size_t size);
    bool WriteText(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes, closes and renames into place; false when anything written
    // was lost, now or in an earlier Write (the temporary file is then
    // removed).
    bool Commit();
    // Closes and removes what was written under the temporary name.
    void Abandon();
    bool is_open() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    // Whether the file can be rewound (a regular file, not a pipe).
    bool seekable() const { return !temp_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    bool OpenTemporary();
    bool OpenInPlace();
    bool Fail(const std::string& what, int error_number);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temp_;    // empty when writing in place
    std::string target_;  // what the temporary file is renamed to
    std::string error_;
    bool write_failed_ = false;
};

// Creates the directories leading to `path`; false with *error set.
bool MakeParentDirectories(const std::string& path, std::string* error);

// Refuses (false with *error set) an output `path` that is the file `input`.
bool CheckNotInput(const std::string& path, const FileId& input, std::string* error);

}  // namespace qv
