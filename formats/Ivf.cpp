/*
 * Reads and writes IVF files through byte sources and sinks, assembling the little-endian fields
 * byte by byte so that the host's byte order does not matter. The writer puts out a file header at
 * Open, adds a header and data for each frame, and at Close goes back to fill in the frame count
 * if the sink can patch. The reader checks the file header once, then hands out frames in file
 * order, keeping a running frame index for its error messages. Both need a successful Open before
 * any frame call.
 */
#include "formats/Ivf.h"

#include <cstring>
#include <utility>

namespace qv {
namespace {

constexpr size_t kFileHeaderSize = kIvfFileHeaderSize;
constexpr size_t kFrameHeaderSize = kIvfFrameHeaderSize;
constexpr uint32_t kMaxFrameSize = kIvfMaxFrameSize;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) {
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

}  // namespace

void EncodeIvfHeader(const IvfHeader& h, uint8_t out[32]) {
    // Also clears the last four bytes, which none of the fields below fills.
    std::memset(out, 0, kFileHeaderSize);
    std::memcpy(out, "DKIF", 4);
    Put16(out + 4, 0);
    Put16(out + 6, static_cast<uint16_t>(kFileHeaderSize));
    std::memcpy(out + 8, h.fourcc, 4);
    Put16(out + 12, h.width);
    Put16(out + 14, h.height);
    Put32(out + 16, h.rate);
    Put32(out + 20, h.scale);
    Put32(out + 24, h.frame_count);
}

bool DecodeIvfHeader(const uint8_t in[32], IvfHeader* h, std::string* error) {
    if (std::memcmp(in, "DKIF", 4) != 0) {
        *error = "not an IVF file (no DKIF signature)";
        return false;
    }
    // The file holds four characters without a terminator; the fifth byte added here makes them a
    // C string for the message below.
    std::memcpy(h->fourcc, in + 8, 4);
    h->fourcc[4] = 0;
    if (std::memcmp(h->fourcc, kIvfFourcc, 4) != 0) {
        *error = std::string("unsupported fourcc '") + h->fourcc + "', expected 'QVH3'";
        return false;
    }
    h->width = Get16(in + 12);
    h->height = Get16(in + 14);
    h->rate = Get32(in + 16);
    h->scale = Get32(in + 20);
    h->frame_count = Get32(in + 24);
    return true;
}

void DecodeIvfFrameHeader(const uint8_t in[12], uint32_t* size, uint64_t* timestamp) {
    *size = Get32(in);
    *timestamp = Get64(in + 4);
}

// The result of Close is lost here, so a caller that needs to know of a failed finish must call
// Close itself.
IvfWriter::~IvfWriter() { Close(); }

bool IvfWriter::Open(std::unique_ptr<ByteSink> sink, const IvfHeader& header) {
    sink_ = std::move(sink);
    header_ = header;
    frames_ = 0;
    uint8_t bytes[kFileHeaderSize];
    EncodeIvfHeader(header_, bytes);
    return sink_->Write(bytes, sizeof bytes);
}

bool IvfWriter::WriteFrame(const uint8_t* data, size_t size, uint64_t timestamp) {
    // Applies the same limit as ReadFrame, so a written frame is not refused on reading, and keeps
    // the cast to 32 bits lossless.
    if (size > kMaxFrameSize)
        return false;
    uint8_t head[kFrameHeaderSize];
    Put32(head, static_cast<uint32_t>(size));
    Put64(head + 4, timestamp);
    if (!sink_->Write(head, sizeof head))
        return false;
    if (size != 0 && !sink_->Write(data, size))
        return false;
    // Counted only after header and data are both written, so a failed frame does not enter the
    // count that Close patches in.
    ++frames_;
    return true;
}

bool IvfWriter::Close() {
    if (sink_ == nullptr)
        return true;
    bool ok = true;
    if (sink_->CanPatch()) {
        header_.frame_count = frames_;
        uint8_t bytes[kFileHeaderSize];
        EncodeIvfHeader(header_, bytes);
        ok = sink_->Patch(0, bytes, sizeof bytes);
    }
    // Finish stands first in the expression so that it runs even after a failed patch.
    ok = sink_->Finish() && ok;
    // A null sink marks the writer as closed: a second Close, such as the destructor's, returns
    // true and does nothing.
    sink_.reset();
    return ok;
}

IvfReader::~IvfReader() = default;

bool IvfReader::Open(std::unique_ptr<ByteSource> source) {
    input_ = std::move(source);
    uint8_t bytes[kFileHeaderSize];
    if (input_->Read(bytes, sizeof bytes) != sizeof bytes) {
        error_ = input_->failed() ? "cannot read: " + input_->ReadError()
                                  : std::string("truncated IVF file header");
        return false;
    }
    return DecodeIvfHeader(bytes, &header_, &error_);
}

// Shared end of both short reads in ReadFrame. A source that failed gives kError with its own
// message; one that merely ran out gives kTruncated with `what`. The message uses the index of the
// cut frame, so index_ moves on only afterwards.
IvfStatus IvfReader::Truncated(const std::string& what) {
    error_ = input_->failed() ? "read error at frame " + std::to_string(index_) + ": " +
                                   input_->ReadError()
                             : what + " at frame " + std::to_string(index_);
    ++index_;
    return input_->failed() ? IvfStatus::kError : IvfStatus::kTruncated;
}

IvfStatus IvfReader::ReadFrame(std::vector<uint8_t>* frame, uint64_t* timestamp) {
    uint8_t head[kFrameHeaderSize];
    frame_offset_ = input_->offset();
    size_t got = input_->Read(head, sizeof head);
    // No bytes and no read failure means that the file ended exactly between two frames; 1 to 11
    // bytes are a cut header.
    if (got == 0 && !input_->failed())
        return IvfStatus::kEnd;
    if (got != sizeof head) {
        frame->clear();
        return Truncated("truncated IVF frame header");
    }
    uint32_t size = 0;
    uint64_t stamp = 0;
    DecodeIvfFrameHeader(head, &size, &stamp);
    // Checked before the resize below, so a damaged size field cannot demand an allocation of up
    // to 4 GiB.
    if (size > kMaxFrameSize) {
        error_ = "frame " + std::to_string(index_) + " claims " + std::to_string(size) +
                 " bytes, more than the limit";
        return IvfStatus::kError;
    }
    if (timestamp != nullptr)
        *timestamp = stamp;
    frame->resize(size);
    size_t data = size != 0 ? input_->Read(frame->data(), size) : 0;
    if (data != size) {
        // Keeps only what arrived: if 40 of 100 claimed bytes were read, the frame holds those 40.
        // The timestamp has already been stored by then.
        frame->resize(data);
        return Truncated("truncated IVF frame data (" + std::to_string(data) + " of " +
                         std::to_string(size) + " bytes)");
    }
    ++index_;
    return IvfStatus::kOk;
}

}  // namespace qv
