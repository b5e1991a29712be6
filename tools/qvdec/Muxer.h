// Output formats. A muxer gets every frame in order, failed ones included
// (without a picture unless concealed), and writes what its format holds of
// them. Files are written under temporary names and take their own names
// when complete (OutputFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/Md5.h"
#include "tools/common/FileIdentity.h"
#include "tools/qvdec/Frame.h"

namespace qvdec {

struct StreamInfo {
    uint32_t rate = 30;  // frames per second as rate / scale
    uint32_t scale = 1;
    qv::FileId input;    // the file being decoded, which no output may be
};

// The compression levels of PNG files (--png-level, libdeflate's levels). A
// low level is several times faster and costs little in size on decoded
// video, where the Up filter does most of the work.
constexpr int kPngLevelMin = 0;
constexpr int kPngLevelMax = 12;
constexpr int kPngLevelDefault = 1;

// How the outputs are written, from the command line.
struct MuxerOptions {
    int png_level = kPngLevelDefault;
    bool single_picture = false;  // at most one picture: a png name needs no %d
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
    // Finishes the output. `whole_stream` is false when decoding stopped
    // early (interrupted, or the input failed): what was written is kept,
    // but a digest of the whole stream is not made.
    virtual bool Close(bool whole_stream) = 0;
    // After a failed Write: removes what the output had not finished.
    virtual void Abandon() {}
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
std::unique_ptr<Muxer> CreateMuxer(const std::string& name, const MuxerOptions& options);

// The makers behind CreateMuxer.
std::unique_ptr<Muxer> CreateNullMuxer(const MuxerOptions& options);
std::unique_ptr<Muxer> CreateYuvMuxer(const MuxerOptions& options);
std::unique_ptr<Muxer> CreateY4mMuxer(const MuxerOptions& options);
std::unique_ptr<Muxer> CreatePngMuxer(const MuxerOptions& options);
std::unique_ptr<Muxer> CreateBgraMuxer(const MuxerOptions& options);
std::unique_ptr<Muxer> CreateFrameMd5Muxer(const MuxerOptions& options);
std::unique_ptr<Muxer> CreateMd5Muxer(const MuxerOptions& options);

// MD5 over every visible row of a picture, plane after plane.
void HashPicture(const Picture& picture, qv::Md5* md5);

// The md5 muxer's digest: every picture of the stream in order.
class StreamDigest {
public:
    void Add(const DecodedFrame& frame);
    std::string Hex();

private:
    qv::Md5 md5_;
};

// The per-frame checksum line: frame=<n> status=<s> size=<w>x<h> type=<t>
// md5=<hex or ->, with its newline.
std::string FrameMd5Line(const DecodedFrame& frame);

// Whether this build can write PNG files (libpng was found).
bool PngAvailable();

}  // namespace qvdec
