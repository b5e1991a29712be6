// Where the file formats read and write their bytes. The formats never open
// files themselves: the tools hand them files and pipes (tools/common), the
// fuzzers and tests memory, a browser build whatever it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Bytes read once from start to end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; fewer only at the end of the input or on an
    // error (failed() then tells).
    virtual size_t Read(void* out, size_t size) = 0;
    virtual bool failed() const = 0;
    // The last failed read in words.
    virtual std::string ReadError() const = 0;
    // Bytes consumed so far: the offset of the next byte.
    virtual uint64_t offset() const = 0;
};

// Bytes written in order; a sink that can go back rewrites bytes already
// written (headers whose counts are known only at the end).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
    // Whether Patch can work on this sink.
    virtual bool CanPatch() const = 0;
    // Overwrites `size` bytes at `offset`, which must lie within what was
    // written; the next Write still appends.
    virtual bool Patch(uint64_t offset, const void* data, size_t size) = 0;
    // Flushes (and for a sink that owns its file, closes) the sink.
    virtual bool Finish() = 0;
    // Bytes written so far.
    virtual uint64_t size() const = 0;
};

// A source over bytes in memory, which it keeps.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemorySource(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    size_t Read(void* out, size_t size) override;
    bool failed() const override { return false; }
    std::string ReadError() const override { return "no error"; }
    uint64_t offset() const override { return pos_; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// A sink that appends to the caller's bytes.
class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::vector<uint8_t>* bytes) : bytes_(*bytes) {}
    bool Write(const void* data, size_t size) override;
    bool CanPatch() const override { return true; }
    bool Patch(uint64_t offset, const void* data, size_t size) override;
    bool Finish() override { return true; }
    uint64_t size() const override { return bytes_.size(); }

private:
    std::vector<uint8_t>& bytes_;
};

}  // namespace qv
