/*
 * Reads and writes uncompressed 4:2:0 pictures: one text header line, then for each picture a
 * FRAME line and its packed Y, U and V planes. The reader's Open parses the header into info_,
 * which fixes how many bytes ReadFrame expects per picture. FollowsFrame looks at what comes after
 * a picture and records the outcome in header_read_ or ended_, so that ReadFrame does not look for
 * the same frame header twice. The writer needs Open before the first picture, and Close or the
 * destructor finishes its sink.
 */
#include "formats/Y4m.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace qv {
namespace {

constexpr char kMagic[] = "YUV4MPEG2";
// Bounds header and frame lines, so input without a newline cannot grow the string without end.
constexpr size_t kMaxHeaderLine = 1024;

// Colour-space tags that all mean 8-bit 4:2:0 (they differ only in chroma
// siting, which does not change the sample layout).
bool Is420Tag(const std::string& tag) {
    return tag == "420" || tag == "420jpeg" || tag == "420paldv" || tag == "420mpeg2";
}

// Takes digits only, so signs are refused, and at most nine of them, so the largest value,
// 999999999, fits an int. Zero passes here and is caught by the range check in ParseY4mHeader.
bool ParseDimension(const std::string& text, int* out) {
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *out = std::atoi(text.c_str());
    return true;
}

// Parses "30000:1001" into 30000 and 1001. The outputs are written only when both halves are good.
bool ParseRatio(const std::string& text, uint32_t* num, uint32_t* den) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(text.c_str(), &end, 10);
    // The first number must stop exactly at the colon, which refuses "30x:1".
    if (end != text.c_str() + colon)
        return false;
    unsigned long d = std::strtoul(text.c_str() + colon + 1, &end, 10);
    if (*end != 0 || n == 0 || d == 0 || n > 0xffffffffUL || d > 0xffffffffUL)
        return false;
    *num = static_cast<uint32_t>(n);
    *den = static_cast<uint32_t>(d);
    return true;
}

}  // namespace

// The size is stored first because chroma_width() and chroma_height() read it. Odd sizes round up:
// 5x3 gives 15 luma samples and 3 x 2 = 6 in each chroma plane.
void YuvPicture::Allocate(int w, int h) {
    width = w;
    height = h;
    y.resize(static_cast<size_t>(w) * h);
    u.resize(static_cast<size_t>(chroma_width()) * chroma_height());
    v.resize(u.size());
}

bool ParseY4mHeader(const std::string& line, Y4mInfo* info, std::string* error) {
    std::istringstream tokens(line);
    std::string token;
    if (!(tokens >> token) || token != kMagic) {
        *error = "not a Y4M file (no YUV4MPEG2 signature)";
        return false;
    }
    // Filled apart from *info, so a refused header leaves the caller's copy unchanged. Tags that
    // are absent keep the defaults of Y4mInfo.
    Y4mInfo parsed;
    bool have_width = false;
    bool have_height = false;
    while (tokens >> token) {
        char tag = token[0];
        std::string value = token.substr(1);
        if (tag == 'W') {
            if (!ParseDimension(value, &parsed.width)) {
                *error = "bad width '" + token + "'";
                return false;
            }
            have_width = true;
        } else if (tag == 'H') {
            if (!ParseDimension(value, &parsed.height)) {
                *error = "bad height '" + token + "'";
                return false;
            }
            have_height = true;
        } else if (tag == 'F') {
            if (!ParseRatio(value, &parsed.rate, &parsed.scale)) {
                *error = "bad frame rate '" + token + "'";
                return false;
            }
        } else if (tag == 'A') {
            // ParseRatio refuses zeros, so 0:0, the mark for an unknown aspect, has to be let
            // through separately.
            if (value != "0:0" && !ParseRatio(value, &parsed.aspect_num, &parsed.aspect_den)) {
                *error = "bad pixel aspect ratio '" + token + "'";
                return false;
            }
            if (value == "0:0")
                parsed.aspect_num = parsed.aspect_den = 0;
        } else if (tag == 'I') {
            if (value != "p" && value != "?") {
                *error = "interlaced pictures ('" + token +
                         "') are not taken: the pictures are coded whole, so deinterlace them "
                         "first (or mark them Ip if they are progressive)";
                return false;
            }
        } else if (tag == 'C') {
            if (!Is420Tag(value)) {
                *error = "unsupported colour space '" + token +
                         "': only 8-bit 4:2:0 (C420, C420jpeg, C420paldv, C420mpeg2) is accepted";
                return false;
            }
        }
        // X (extensions) does not change the sample layout and is ignored.
    }
    if (!have_width || !have_height) {
        *error = "Y4M header lacks the picture width or height";
        return false;
    }
    if (parsed.width < 1 || parsed.height < 1 || parsed.width > kY4mMaxDimension ||
        parsed.height > kY4mMaxDimension) {
        *error = "picture size " + std::to_string(parsed.width) + "x" +
                 std::to_string(parsed.height) + " outside 1x1 .. 4096x4096";
        return false;
    }
    *info = parsed;
    return true;
}

Y4mReader::~Y4mReader() = default;

// Appends to what *line already holds, which lets ReadFrame pass in a first byte it has read; the
// limit counts that byte too. The newline is consumed but not stored, and input that ends before
// one gives false.
bool Y4mReader::ReadLine(std::string* line, size_t limit) {
    for (;;) {
        char c = 0;
        if (source_->Read(&c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        if (line->size() >= limit)
            return false;
        line->push_back(c);
    }
}

bool Y4mReader::Open(std::unique_ptr<ByteSource> source) {
    source_ = std::move(source);
    std::string line;
    if (!ReadLine(&line, kMaxHeaderLine)) {
        error_ = source_->failed() ? "cannot read: " + source_->ReadError()
                                   : std::string("not a Y4M file (no header line)");
        return false;
    }
    return ParseY4mHeader(line, &info_, &error_);
}

// Sets the message and returns kError, so ReadFrame can return the call directly; FollowsFrame
// uses only the message.
Y4mStatus Y4mReader::Wrong(int frame, size_t found, size_t expected, const char* why) {
    error_ = "frame " + std::to_string(frame) + " holds " + std::to_string(found) +
             " bytes of picture data where a " + std::to_string(info_.width) + "x" +
             std::to_string(info_.height) + " 4:2:0 picture takes " + std::to_string(expected) +
             why;
    return Y4mStatus::kError;
}

// After picture `frame` of `picture_bytes`: the input ends, or the next
// frame header follows at once. Otherwise the picture's data runs on to the
// next "FRAME" (or the end), which tells its real length.
bool Y4mReader::FollowsFrame(size_t picture_bytes, int frame) {
    char c = 0;
    if (source_->Read(&c, 1) != 1) {
        if (source_->failed()) {
            error_ = "cannot read: " + source_->ReadError();
            return false;
        }
        ended_ = true;
        return true;
    }
    // A padded picture is a few rows longer; far past its own size the data
    // is no Y4M picture at all, and the search stops.
    const size_t limit = 2 * picture_bytes + 64;
    // Slides a five-byte window over the input, with skipped counting the bytes that have left it.
    // For a 4x2 picture of 12 bytes followed by 6 stray bytes and "FRAME", skipped ends at 6 and
    // the reported length is 18 against 12.
    std::string window(1, c);
    size_t skipped = 0;  // bytes before the window
    bool found_header = false;
    for (;;) {
        if (window.size() == 5) {
            if (window == "FRAME") {
                found_header = true;
                break;
            }
            window.erase(0, 1);
            ++skipped;
        }
        if (skipped > limit || source_->Read(&c, 1) != 1)
            break;
        window.push_back(c);
    }
    // The next header follows at once. Its line is consumed here, so the input then stands at that
    // picture's first sample; parameters after "FRAME" must start with a space.
    if (found_header && skipped == 0) {
        std::string rest;
        if (!ReadLine(&rest, kMaxHeaderLine) || (!rest.empty() && rest[0] != ' ')) {
            error_ = "bad frame header at frame " + std::to_string(frame + 1);
            return false;
        }
        header_read_ = true;
        return true;
    }
    // A read failure also ends the search, so it is ruled out before the picture's length is
    // blamed.
    if (source_->failed()) {
        error_ = "cannot read: " + source_->ReadError();
        return false;
    }
    // Without a header, the bytes still in the window are data as well and are added to the count.
    size_t found = picture_bytes + skipped + (found_header ? 0 : window.size());
    Wrong(frame, found, picture_bytes,
          found_header ? " (Y4M rows are packed: are they padded to a stride?)"
                       : " (more data follows it than a picture holds)");
    return false;
}

// The first picture is checked against what follows it before it is given
// out, so an input whose pictures all have the wrong length (padded rows) is
// refused before anything is made from it; later pictures are checked when
// the next one is asked for, so a picture from a pipe is given as soon as it
// has arrived.
Y4mStatus Y4mReader::ReadFrame(YuvPicture* picture) {
    // Must agree with YuvPicture::Allocate: 5x3 takes 15 + 2 * 3 * 2 = 27 bytes.
    size_t expected = static_cast<size_t>(info_.width) * static_cast<size_t>(info_.height) +
                      2 * static_cast<size_t>((info_.width + 1) / 2) *
                          static_cast<size_t>((info_.height + 1) / 2);
    // Both flags are clear before the first picture and again from the third on; for the second,
    // FollowsFrame has already run at the end of the first call.
    if (!ended_ && !header_read_) {
        if (index_ == 0) {
            char first = 0;
            // No byte after the file header is a clean end: a file with no pictures.
            if (source_->Read(&first, 1) != 1 && !source_->failed())
                return Y4mStatus::kEnd;
            std::string line(1, first);
            if (source_->failed() || !ReadLine(&line, kMaxHeaderLine) ||
                line.compare(0, 5, "FRAME") != 0 || (line.size() > 5 && line[5] != ' ')) {
                error_ = "bad frame header at frame 0";
                return Y4mStatus::kError;
            }
        } else if (!FollowsFrame(expected, index_ - 1)) {
            return Y4mStatus::kError;
        }
    }
    if (ended_)
        return Y4mStatus::kEnd;
    // The header belongs to the picture read now. Left set, the flag would make the next call take
    // a frame header for samples.
    header_read_ = false;
    picture->Allocate(info_.width, info_.height);
    size_t got = 0;
    for (std::vector<uint8_t>* plane : {&picture->y, &picture->u, &picture->v}) {
        size_t n = source_->Read(plane->data(), plane->size());
        got += n;
        if (n != plane->size()) {
            if (source_->failed()) {
                error_ = "cannot read: " + source_->ReadError();
                return Y4mStatus::kError;
            }
            // Here got holds the planes read in full plus the part of the one that was cut.
            return Wrong(index_, got, expected, " (the file ends inside it)");
        }
    }
    // On failure the planes are already filled, but kError tells the caller not to use them. On
    // success the flags it set serve the next call.
    if (index_ == 0 && !FollowsFrame(expected, 0))
        return Y4mStatus::kError;
    ++index_;
    return Y4mStatus::kOk;
}

// The result of Close is lost here; a caller that must know whether the sink finished calls Close
// itself.
Y4mWriter::~Y4mWriter() { Close(); }

namespace {

// The aspect is not checked, since 0:0 is a legal value for it.
bool ValidInfo(const Y4mInfo& info) {
    return info.width >= 1 && info.height >= 1 && info.width <= kY4mMaxDimension &&
           info.height <= kY4mMaxDimension && info.rate != 0 && info.scale != 0;
}

}  // namespace

bool Y4mWriter::Open(std::unique_ptr<ByteSink> sink, const Y4mInfo& info) {
    if (!ValidInfo(info))
        return false;
    info_ = info;
    sink_ = std::move(sink);
    char header[96];
    int n = std::snprintf(header, sizeof header, "%s W%d H%d F%u:%u Ip A%u:%u C420jpeg\n", kMagic,
                          info.width, info.height, info.rate, info.scale, info.aspect_num,
                          info.aspect_den);
    // snprintf returns the length it needed, so a value of 96 or more means a cut header, which is
    // not written.
    return n > 0 && static_cast<size_t>(n) < sizeof header &&
           sink_->Write(header, static_cast<size_t>(n));
}

bool Y4mWriter::WriteFrame(const YuvPicture& picture) {
    // Tested before "FRAME" goes out, so a picture of the wrong size leaves nothing in the sink.
    if (picture.width != info_.width || picture.height != info_.height)
        return false;
    return WritePlanes(picture.y.data(), picture.width, picture.u.data(), picture.v.data(),
                       picture.chroma_width());
}

bool Y4mWriter::WritePlanes(const uint8_t* y, int luma_stride, const uint8_t* u,
                            const uint8_t* v, int chroma_stride) {
    if (sink_ == nullptr || !sink_->Write("FRAME\n", 6))
        return false;
    // Writes w bytes per row and steps by stride, so padding between rows stays out of the file.
    // The offset is computed as ptrdiff_t to keep the product out of int.
    auto write_plane = [this](const uint8_t* p, int stride, int w, int h) {
        for (int row = 0; row < h; ++row)
            if (!sink_->Write(p + static_cast<ptrdiff_t>(row) * stride, static_cast<size_t>(w)))
                return false;
        return true;
    };
    int cw = (info_.width + 1) / 2;
    int ch = (info_.height + 1) / 2;
    return write_plane(y, luma_stride, info_.width, info_.height) &&
           write_plane(u, chroma_stride, cw, ch) && write_plane(v, chroma_stride, cw, ch);
}

bool Y4mWriter::Close() {
    if (sink_ == nullptr)
        return true;
    bool ok = sink_->Finish();
    // With the sink gone, a second Close, such as the destructor's, returns true without calling
    // Finish again, and WritePlanes returns false.
    sink_.reset();
    return ok;
}

}  // namespace qv
