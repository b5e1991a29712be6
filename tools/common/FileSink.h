// The file formats' byte sink over a C stream, and the tools' ways of giving
// the formats' readers and writers a named file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "formats/ByteIo.h"
#include "tools/common/InputStream.h"

namespace qv {

class FileSink : public ByteSink {
public:
    // Writes to `file`; a `seekable` one can be patched. An `owned` file is
    // closed by Finish (or the destructor), another only flushed.
    FileSink(std::FILE* file, bool seekable, bool owned)
        : file_(file), seekable_(seekable), owned_(owned) {}
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Creates `path` for writing; null when it cannot be created.
    static std::unique_ptr<FileSink> Create(const std::string& path);

    bool Write(const void* data, size_t size) override;
    bool CanPatch() const override { return seekable_; }
    bool Patch(uint64_t offset, const void* data, size_t size) override;
    bool Finish() override;
    uint64_t size() const override { return size_; }

private:
    std::FILE* file_;
    bool seekable_;
    bool owned_;
    uint64_t size_ = 0;
};

// Opens the file `path` ("-": standard input) as the source of `reader` (an
// IVF or Y4M reader, or any with Open(std::unique_ptr<ByteSource>) and
// error()); false with the reason in *error.
template <typename Reader>
bool OpenFileReader(const std::string& path, Reader* reader, std::string* error) {
    auto input = std::make_unique<InputStream>();
    if (!input->Open(path)) {
        *error = "cannot open '" + path + "': " + input->ReadError();
        return false;
    }
    if (!reader->Open(std::move(input))) {
        *error = reader->error();
        return false;
    }
    return true;
}

// Creates the file `path` as the sink of `writer` (an IVF or Y4M writer) and
// writes the header `header`.
template <typename Writer, typename Header>
bool CreateFileWriter(const std::string& path, const Header& header, Writer* writer) {
    std::unique_ptr<FileSink> sink = FileSink::Create(path);
    return sink != nullptr && writer->Open(std::move(sink), header);
}

}  // namespace qv
