// IVF container for Quorvane streams: a 32-byte file header, then per frame a
// 12-byte header (size, timestamp) and the frame's bytes, which begin at the
// picture start code (no prefix byte). All fields little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteIo.h"

namespace qv {

constexpr char kIvfFourcc[] = "QVH3";
constexpr size_t kIvfFileHeaderSize = 32;
constexpr size_t kIvfFrameHeaderSize = 12;
// A frame larger than this is taken as a damaged size field.
constexpr uint32_t kIvfMaxFrameSize = 64u << 20;

struct IvfHeader {
    char fourcc[5] = {'Q', 'V', 'H', '3', 0};
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t rate = 30;   // time base numerator of the frame rate
    uint32_t scale = 1;   // time base denominator
    uint32_t frame_count = 0;
};

class IvfWriter {
public:
    IvfWriter() = default;
    ~IvfWriter();
    IvfWriter(const IvfWriter&) = delete;
    IvfWriter& operator=(const IvfWriter&) = delete;

    // Writes the header into `sink`. A sink that can patch gets the header's
    // frame_count on Close; a pipe keeps the count it was opened with.
    bool Open(std::unique_ptr<ByteSink> sink, const IvfHeader& header);
    bool WriteFrame(const uint8_t* data, size_t size, uint64_t timestamp);
    // Patches the frame count and finishes the sink.
    bool Close();
    uint32_t frames() const { return frames_; }

private:
    std::unique_ptr<ByteSink> sink_;
    IvfHeader header_;
    uint32_t frames_ = 0;
};

// kTruncated: the file ends inside a frame, whose bytes that are there
// (perhaps none) the frame holds; error() says where.
enum class IvfStatus { kOk, kEnd, kError, kTruncated };

class IvfReader {
public:
    IvfReader() = default;
    ~IvfReader();
    IvfReader(const IvfReader&) = delete;
    IvfReader& operator=(const IvfReader&) = delete;

    // Reads and checks the file header; on failure error() says why.
    bool Open(std::unique_ptr<ByteSource> source);
    // Reads the next frame into `frame`; kEnd at a clean end of file.
    IvfStatus ReadFrame(std::vector<uint8_t>* frame, uint64_t* timestamp);
    const IvfHeader& header() const { return header_; }
    const std::string& error() const { return error_; }
    // File offset of the last frame's 12-byte frame header.
    uint64_t frame_offset() const { return frame_offset_; }

private:
    IvfStatus Truncated(const std::string& what);

    std::unique_ptr<ByteSource> input_;
    uint64_t frame_offset_ = 0;
    IvfHeader header_;
    std::string error_;
    uint32_t index_ = 0;
};

// Serialises the 32-byte file header.
void EncodeIvfHeader(const IvfHeader& header, uint8_t out[32]);
// Parses a 32-byte file header; false with a reason on a bad signature.
bool DecodeIvfHeader(const uint8_t in[32], IvfHeader* header, std::string* error);
// Parses a 12-byte frame header: the frame's size in bytes and its timestamp
// in time-base units. The size is not checked against kIvfMaxFrameSize.
void DecodeIvfFrameHeader(const uint8_t in[12], uint32_t* size, uint64_t* timestamp);

}  // namespace qv
