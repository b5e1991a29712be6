// Compressed frames from a file, a pipe or standard input: an IVF file, one
// track of a Matroska, AVI or MP4/QuickTime file, or a raw file of frames
// each preceded by its length as a 4-byte little-endian number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/Container.h"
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

// A track of a container, as --info lists it.
struct TrackInfo {
    uint32_t number = 0;
    bool video = false;
    std::string codec;
    int width = 0;
    int height = 0;
    size_t frames = 0;
    bool chosen = false;  // the track being read
    uint64_t time_num = 1;  // one time unit is time_num / time_den seconds
    uint64_t time_den = 1;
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
    // A container's tracks; empty for inputs of one stream.
    virtual std::vector<TrackInfo> tracks() const { return {}; }
    // What the container's reader passed over, in words.
    virtual std::vector<std::string> notes() const { return {}; }
};

// The input's kind is told from its first bytes: IVF, Matroska, AVI,
// MP4/QuickTime, or raw frames when the first length is plausible and its
// frame starts with a picture start code. The input is opened once, so pipes
// work. `track` picks a container's track by its number (-1: the first whose
// first frame is one of our pictures). Null with *error set when it cannot
// be read, is of another kind (PNG and Y4M files are named) or its header is
// refused. "-" is standard input.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& path, std::string* error,
                                             int track = -1);

std::unique_ptr<FrameSource> OpenIvfSource(qv::InputStream&& input, std::string* error);
std::unique_ptr<FrameSource> OpenRawSource(qv::InputStream&& input, std::string* error);
// The whole input is read into memory.
std::unique_ptr<FrameSource> OpenContainerSource(qv::InputStream&& input, qv::FileKind kind,
                                                 int track, std::string* error);

}  // namespace qvdec
