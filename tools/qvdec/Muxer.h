// Output formats. A muxer gets every frame in order, failed ones included
// (without a picture), and writes what its format holds of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/qvdec/Frame.h"

namespace qvdec {

struct StreamInfo {
    uint32_t rate = 30;  // frames per second as rate / scale
    uint32_t scale = 1;
};

// What a muxer needs of the decoded pictures.
enum class PictureNeed {
    kNone,  // decoding alone
    kAny,   // whatever the decode path delivers (YUV on the core path)
    kYuv,
    kBgra,
};

class Muxer {
public:
    virtual ~Muxer() = default;
    virtual bool Open(const std::string& path, const StreamInfo& info) = 0;
    virtual bool Write(const DecodedFrame& frame) = 0;
    virtual bool Close() = 0;
    const std::string& error() const { return error_; }

protected:
    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }
    std::string error_;
};

// The muxer names, as "a|b|c" for messages.
const char* MuxerNames();
bool IsMuxerName(const std::string& name);
// The muxer an output file name implies by its extension; false if none.
bool GuessMuxer(const std::string& path, std::string* name);
PictureNeed MuxerNeed(const std::string& name);
// Whether the muxer can write to standard output ("-").
bool MuxerWritesStream(const std::string& name);
std::unique_ptr<Muxer> CreateMuxer(const std::string& name);

// The makers behind CreateMuxer.
std::unique_ptr<Muxer> CreateNullMuxer();
std::unique_ptr<Muxer> CreateYuvMuxer();
std::unique_ptr<Muxer> CreateY4mMuxer();
std::unique_ptr<Muxer> CreatePngMuxer();
std::unique_ptr<Muxer> CreateBgraMuxer();
std::unique_ptr<Muxer> CreateFrameMd5Muxer();
std::unique_ptr<Muxer> CreateMd5Muxer();

// The per-frame checksum line: frame=<n> status=<s> size=<w>x<h> type=<t>
// md5=<hex or ->, with its newline.
std::string FrameMd5Line(const DecodedFrame& frame);

// Whether this build can write PNG files (libpng was found).
bool PngAvailable();

}  // namespace qvdec
