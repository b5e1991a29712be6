/*
 * Builds a table of frame positions, times and picture headers from a whole input, without copying
 * any frame data. The detected kind picks one of two paths: containers go through the demuxer and
 * one chosen track, while IVF and raw input share a loop that walks from one length header to the
 * next. Both paths read each frame's picture header once its offset and size are settled. Failures
 * are recorded as text in the index rather than thrown, and frames found before a bad point stay
 * in the table.
 */
#include "web/api/FrameIndex.h"

#include <cstring>

#include "formats/Container.h"
#include "formats/Ivf.h"
#include "formats/PictureHeaderInfo.h"

namespace qvweb {
namespace {

constexpr uint32_t kRawLengthBytes = 4;

// Assembled byte by byte, so alignment and host byte order do not matter: 10 02 00 00 (hex) gives
// 0x210, or 528. The caller must have checked that four bytes are there.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The container's framing, IVF or raw: the header before each frame.
struct Framing {
    const char* header_words;  // what a cut-short frame header is called
    const char* data_words;    // what cut-short frame data is called
    size_t header_bytes;
};

constexpr Framing kIvfFraming{"truncated IVF frame header", "truncated IVF frame data",
                              qv::kIvfFrameHeaderSize};
constexpr Framing kRawFraming{"truncated frame length", "truncated frame data", kRawLengthBytes};

// Needs frame->size set first. An unreadable header leaves the defaults, so the frame stays in the
// table with type -1.
void Describe(const uint8_t* data, IndexedFrame* frame) {
    const qv::PictureHeaderInfo info = qv::ReadPictureHeaderInfo(data, frame->size);
    if (!info.ok)
        return;
    frame->type = info.type;
    frame->width = info.width;
    frame->height = info.height;
    frame->quant = info.quant;
}

void IndexFramed(const uint8_t* data, size_t size, size_t at, const Framing& framing,
                 FrameIndex* index) {
    while (at < size) {
        const std::string number = std::to_string(index->frames.size());
        // The loop condition keeps at below size, so this subtraction cannot wrap.
        if (size - at < framing.header_bytes) {
            index->ending = std::string(framing.header_words) + " at frame " + number;
            return;
        }
        IndexedFrame frame;
        uint32_t length = 0;
        // The header size is what tells the two framings apart, so the two sizes must differ.
        if (framing.header_bytes == qv::kIvfFrameHeaderSize)
            qv::DecodeIvfFrameHeader(data + at, &length, &frame.timestamp);
        else {
            length = Get32(data + at);
            frame.timestamp = index->frames.size();
        }
        // Tested before the frame is stored, so an oversized claim adds no entry.
        if (length > qv::kIvfMaxFrameSize) {
            index->ending = "frame " + number + " claims " + std::to_string(length) +
                            " bytes, more than the limit";
            return;
        }
        at += framing.header_bytes;
        frame.offset = at;
        const size_t present = size - at;
        // With a length of 100 and 60 bytes left, the frame is kept with size 60 and marked
        // truncated.
        frame.size = present < length ? static_cast<uint32_t>(present) : length;
        frame.truncated = frame.size != length;
        Describe(data + at, &frame);
        index->frames.push_back(frame);
        if (frame.truncated) {
            index->ending = std::string(framing.data_words) + " (" + std::to_string(frame.size) +
                            " of " + std::to_string(length) + " bytes) at frame " + number;
            return;
        }
        // Only a complete frame gets here, so at never passes size.
        at += length;
    }
}

// IVF's time base is scale / rate seconds; a header with a zero in it would
// make every time infinite, so it is read as 30 frames per second, as raw
// frames are.
void SetIvfTimeBase(const qv::IvfHeader& header, FrameIndex* index) {
    if (header.rate == 0 || header.scale == 0)
        return;
    index->frame_rate = static_cast<double>(header.rate) / header.scale;
    index->time_unit = static_cast<double>(header.scale) / header.rate;
}

// The frames of the track that holds our stream, with the container's times.
void IndexContainer(qv::FileKind kind, const uint8_t* data, size_t size, FrameIndex* index) {
    qv::Demuxed demuxed;
    if (!qv::Demux(kind, data, size, &demuxed, &index->error))
        return;
    const int chosen = qv::ChooseStreamTrack(demuxed, data, size);
    if (chosen < 0) {
        index->error = "no track holds a Quorvane stream";
        return;
    }
    const qv::ContainerTrack& track = demuxed.tracks[static_cast<size_t>(chosen)];
    // A zero in either term keeps the default unit of 1/30 second.
    if (track.time_num != 0 && track.time_den != 0)
        index->time_unit = static_cast<double>(track.time_num) / static_cast<double>(track.time_den);
    for (const qv::ContainerFrame& f : track.frames) {
        IndexedFrame frame;
        frame.offset = f.offset;
        frame.size = f.size;
        // Timestamps are unsigned, so a negative time becomes 0 instead of a huge number.
        frame.timestamp = f.time > 0 ? static_cast<uint64_t>(f.time) : 0;
        Describe(data + f.offset, &frame);
        index->frames.push_back(frame);
    }
    // The rate the frames' times give, where they span any time.
    const auto& frames = index->frames;
    // N frames span N - 1 intervals: 4 frames at times 0 to 3 with a unit of 0.04 s give 3 / 0.12
    // = 25. The test also prevents a zero divisor and an unsigned wrap.
    if (frames.size() > 1 && frames.back().timestamp > frames.front().timestamp)
        index->frame_rate = static_cast<double>(frames.size() - 1) /
                            (static_cast<double>(frames.back().timestamp - frames.front().timestamp) *
                             index->time_unit);
}

}  // namespace

FrameIndex IndexFrames(const uint8_t* data, size_t size) {
    FrameIndex index;
    const qv::FileKind kind = qv::SniffFileKind(data, size);
    if (kind == qv::FileKind::kAvi || kind == qv::FileKind::kMp4 ||
        kind == qv::FileKind::kMatroska) {
        index.kind = qv::FileKindName(kind);
        IndexContainer(kind, data, size, &index);
    } else if (size >= 4 && std::memcmp(data, "DKIF", 4) == 0) {
        index.kind = "ivf";
        if (size < qv::kIvfFileHeaderSize) {
            index.error = "truncated IVF file header";
            return index;
        }
        qv::IvfHeader header;
        if (!qv::DecodeIvfHeader(data, &header, &index.error))
            return index;
        SetIvfTimeBase(header, &index);
        IndexFramed(data, size, qv::kIvfFileHeaderSize, kIvfFraming, &index);
    } else {
        index.kind = "raw";
        IndexFramed(data, size, 0, kRawFraming, &index);
    }
    // Stopping early is an error only if no frame was kept: 3 bytes of raw input report "truncated
    // frame length at frame 0", and empty input reports "no frames".
    if (index.frames.empty() && index.error.empty())
        index.error = index.ending.empty() ? "no frames" : index.ending;
    return index;
}

}  // namespace qvweb
