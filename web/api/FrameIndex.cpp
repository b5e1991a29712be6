#include "web/api/FrameIndex.h"

#include <cstring>

#include "formats/Ivf.h"
#include "formats/PictureHeaderInfo.h"

namespace qvweb {
namespace {

constexpr uint32_t kRawLengthBytes = 4;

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
        if (size - at < framing.header_bytes) {
            index->ending = std::string(framing.header_words) + " at frame " + number;
            return;
        }
        IndexedFrame frame;
        uint32_t length = 0;
        if (framing.header_bytes == qv::kIvfFrameHeaderSize)
            qv::DecodeIvfFrameHeader(data + at, &length, &frame.timestamp);
        else {
            length = Get32(data + at);
            frame.timestamp = index->frames.size();
        }
        if (length > qv::kIvfMaxFrameSize) {
            index->ending = "frame " + number + " claims " + std::to_string(length) +
                            " bytes, more than the limit";
            return;
        }
        at += framing.header_bytes;
        frame.offset = at;
        const size_t present = size - at;
        frame.size = present < length ? static_cast<uint32_t>(present) : length;
        frame.truncated = frame.size != length;
        Describe(data + at, &frame);
        index->frames.push_back(frame);
        if (frame.truncated) {
            index->ending = std::string(framing.data_words) + " (" + std::to_string(frame.size) +
                            " of " + std::to_string(length) + " bytes) at frame " + number;
            return;
        }
        at += length;
    }
}

}  // namespace

FrameIndex IndexFrames(const uint8_t* data, size_t size) {
    FrameIndex index;
    if (size >= 4 && std::memcmp(data, "DKIF", 4) == 0) {
        index.kind = "ivf";
        if (size < qv::kIvfFileHeaderSize) {
            index.error = "truncated IVF file header";
            return index;
        }
        qv::IvfHeader header;
        if (!qv::DecodeIvfHeader(data, &header, &index.error))
            return index;
        index.rate = header.rate;
        index.scale = header.scale;
        IndexFramed(data, size, qv::kIvfFileHeaderSize, kIvfFraming, &index);
    } else {
        index.kind = "raw";
        IndexFramed(data, size, 0, kRawFraming, &index);
    }
    if (index.frames.empty() && index.error.empty())
        index.error = index.ending.empty() ? "no frames" : index.ending;
    return index;
}

}  // namespace qvweb
