// One stream opened from bytes for the browser: its frame index, a decoder
// that follows the stream's picture size, random access by decoding on from
// the key frame at or before a frame, and the current picture as I420
// planes, as RGBA or as its MD5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/IAllocator.h"
#include "plugin/StreamDecoder.h"
#include "web/api/FrameIndex.h"

namespace qvweb {

// What the last decode gave.
enum class FrameOutcome : int {
    kDecoded = 0,
    kConcealed = 1,  // damaged, shown concealed
    kFailed = 2,     // damaged, no picture for it (the previous one stays)
};

class WebStream {
public:
    WebStream(const uint8_t* data, size_t size, IAllocator* allocator);
    ~WebStream();
    WebStream(const WebStream&) = delete;
    WebStream& operator=(const WebStream&) = delete;

    const FrameIndex& index() const { return index_; }
    void set_conceal(bool conceal) { conceal_ = conceal; }

    // Decodes frame n (decoding from the key frame at or before it when n is
    // not the next frame); false for a frame that does not exist.
    bool Decode(int n);
    // The key frame at or before frame n (0 when there is none).
    int KeyFrameAtOrBefore(int n) const;

    FrameOutcome outcome() const { return outcome_; }
    int status() const { return status_; }
    // The last decode's result in qvdec's words, with its frame number.
    const std::string& message() const { return message_; }
    int current() const { return current_; }
    bool has_picture() const { return has_picture_; }
    const DecompressPicture_t& picture() const { return picture_; }

    // The current picture as RGBA bytes (width * height * 4), through the
    // colour converter; null without a picture.
    const uint8_t* Rgba();
    // MD5 of the current picture's visible planes, as qvdec's per-frame lines.
    std::string Md5() const;

private:
    void DecodeOne(int n);
    bool Conceal();

    std::vector<uint8_t> bytes_;
    FrameIndex index_;
    StreamDecoder decoder_;
    bool conceal_ = false;
    int next_ = 0;
    int current_ = -1;
    FrameOutcome outcome_ = FrameOutcome::kFailed;
    int status_ = 0;
    std::string message_;
    bool has_picture_ = false;
    DecompressPicture_t picture_{};
    std::vector<uint8_t> rgba_;
};

}  // namespace qvweb
