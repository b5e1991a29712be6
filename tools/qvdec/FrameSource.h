// Compressed frames from a file, a pipe or standard input: an IVF file, or a
// raw file of frames each preceded by its length as a 4-byte little-endian
// number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/FileIdentity.h"
#include "tools/common/InputStream.h"

namespace qvdec {

// kTruncated: the input ends inside a frame; the frame holds the bytes that
// are there (perhaps none) and error() says where. Nothing follows it.
enum class ReadStatus { kFrame, kEnd, kError, kTruncated };

// Where a frame came from.
struct FrameMeta {
    uint64_t offset = 0;     // file offset of the frame's container header
    uint64_t timestamp = 0;  // in the container's time base (raw: the frame number)
    uint32_t header_bytes = 0;  // bytes of container header before the frame
};

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame's bytes; kEnd at a clean end of the input, kError with
    // error() saying why.
    virtual ReadStatus Read(std::vector<uint8_t>* frame, FrameMeta* meta) = 0;
    virtual const std::string& error() const = 0;
    // Frame rate as rate / scale frames per second.
    virtual uint32_t rate() const = 0;
    virtual uint32_t scale() const = 0;
    // Frames the container's header announces; 0 when it does not say.
    virtual uint32_t announced_frames() const = 0;
    // Bytes of container header before the first frame.
    virtual uint32_t file_header_bytes() const = 0;
    virtual const char* kind() const = 0;
    virtual const qv::FileId& id() const = 0;
};

// Input that begins with the IVF signature is read as IVF, any other as raw
// frames; the input is opened once, so pipes work. Null with *error set when
// it cannot be read or its header is refused. "-" is standard input.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& path, std::string* error);

std::unique_ptr<FrameSource> OpenIvfSource(qv::InputStream&& input, std::string* error);
std::unique_ptr<FrameSource> OpenRawSource(qv::InputStream&& input, std::string* error);

}  // namespace qvdec
