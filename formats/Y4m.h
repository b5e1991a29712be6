// YUV4MPEG2 (Y4M) files of 8-bit 4:2:0 pictures: a reader and a writer.
//
// Only 8-bit 4:2:0 is accepted (colour-space tags C420, C420jpeg, C420paldv,
// C420mpeg2, or none); every other layout is refused with a message that
// names it. Sizes from 1 x 1 up to 4096 x 4096. Chroma planes are
// (width + 1) / 2 x (height + 1) / 2 samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteIo.h"

namespace qv {

constexpr int kY4mMaxDimension = 4096;

// One picture with tightly packed planes (stride = plane width).
struct YuvPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;

    int chroma_width() const { return (width + 1) / 2; }
    int chroma_height() const { return (height + 1) / 2; }
    // Sizes the planes for width x height (contents unspecified).
    void Allocate(int w, int h);
};

// The stream parameters of a Y4M file header.
struct Y4mInfo {
    int width = 0;
    int height = 0;
    uint32_t rate = 30;   // frame rate numerator
    uint32_t scale = 1;   // frame rate denominator
    uint32_t aspect_num = 1;  // pixel aspect ratio; 0:0 when unknown
    uint32_t aspect_den = 1;
};

// Parses the header line (without its newline). False with a reason when it
// is no Y4M header or describes anything but progressive 8-bit 4:2:0 within
// the limits (interlaced pictures, It, Ib and Im, are refused: the tools
// code whole pictures).
bool ParseY4mHeader(const std::string& line, Y4mInfo* info, std::string* error);

enum class Y4mStatus { kOk, kEnd, kError };

class Y4mReader {
public:
    Y4mReader() = default;
    ~Y4mReader();
    Y4mReader(const Y4mReader&) = delete;
    Y4mReader& operator=(const Y4mReader&) = delete;

    // Reads the header from `source`.
    bool Open(std::unique_ptr<ByteSource> source);
    // Reads the next picture; kEnd at a clean end of the file. A picture
    // whose data is longer (padded rows) or shorter than the header's size
    // makes kError with both lengths named: the first one before it is
    // given, a later one when the next picture is asked for.
    Y4mStatus ReadFrame(YuvPicture* picture);
    const Y4mInfo& info() const { return info_; }
    const std::string& error() const { return error_; }

private:
    bool ReadLine(std::string* line, size_t limit);
    bool FollowsFrame(size_t picture_bytes, int frame);
    Y4mStatus Wrong(int frame, size_t found, size_t expected, const char* why);

    std::unique_ptr<ByteSource> source_;
    Y4mInfo info_;
    std::string error_;
    int index_ = 0;
    bool header_read_ = false;  // the next frame's header has been read
    bool ended_ = false;        // the input ended after the last picture
};

class Y4mWriter {
public:
    Y4mWriter() = default;
    ~Y4mWriter();
    Y4mWriter(const Y4mWriter&) = delete;
    Y4mWriter& operator=(const Y4mWriter&) = delete;

    // Writes the header into `sink`.
    bool Open(std::unique_ptr<ByteSink> sink, const Y4mInfo& info);
    bool WriteFrame(const YuvPicture& picture);
    // Writes the visible info().width x info().height area of planes given by
    // their first sample and row strides.
    bool WritePlanes(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                     int chroma_stride);
    // Finishes the sink.
    bool Close();
    const Y4mInfo& info() const { return info_; }

private:
    std::unique_ptr<ByteSink> sink_;
    Y4mInfo info_;
};

}  // namespace qv
