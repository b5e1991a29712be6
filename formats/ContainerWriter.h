// Writers of our streams into containers: IVF, Matroska and AVI, the same
// frames in each. Frame n is stamped n * scale / rate seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/ByteIo.h"

namespace qv {

enum class ContainerFormat { kIvf, kMatroska, kAvi };

// "ivf", "mkv", "avi"; false for any other name.
bool ContainerFormatFromName(const std::string& name, ContainerFormat* format);
const char* ContainerFormatName(ContainerFormat format);

struct VideoStreamInfo {
    int width = 0;
    int height = 0;
    uint32_t rate = 30;  // frames per second = rate / scale
    uint32_t scale = 1;
    // Matroska: the track as V_MS/VFW/FOURCC with a BITMAPINFOHEADER naming
    // QVH3 (for players that map only fourccs) instead of V_QUORVANE.
    bool matroska_vfw = false;
};

class ContainerWriter {
public:
    virtual ~ContainerWriter() = default;
    // Writes what comes before the frames; false with error() set.
    virtual bool Open(std::unique_ptr<ByteSink> sink, const VideoStreamInfo& info) = 0;
    virtual bool WriteFrame(const uint8_t* data, size_t size, bool key) = 0;
    // Writes what follows the frames (counts, index) and finishes the sink.
    virtual bool Close() = 0;
    const std::string& error() const { return error_; }

protected:
    bool Fail(const std::string& why) {
        error_ = why;
        return false;
    }

private:
    std::string error_;
};

// Null for Matroska where the build has no Matroska writer.
std::unique_ptr<ContainerWriter> CreateContainerWriter(ContainerFormat format);

std::unique_ptr<ContainerWriter> CreateIvfContainerWriter();
std::unique_ptr<ContainerWriter> CreateAviWriter();
std::unique_ptr<ContainerWriter> CreateMatroskaWriter();

// AVI output stops here: a RIFF file past 1 GiB needs the OpenDML
// extensions, which are not written.
constexpr uint64_t kAviMaxFileSize = 1ull << 30;

}  // namespace qv
