// A file the muxers write to: "-" is standard output; a missing parent
// directory is created. Every failure leaves a message in error().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qvdec {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& path);
    bool Write(const void* data, size_t size);
    bool WriteText(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes and closes; false when anything written was lost.
    bool Close();
    std::FILE* file() const { return file_; }
    const std::string& error() const { return error_; }

private:
    bool Fail(const char* what);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
};

// Creates the directories leading to `path`; false with *error set.
bool MakeParentDirectories(const std::string& path, std::string* error);

}  // namespace qvdec
