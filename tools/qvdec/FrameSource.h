// Compressed frames from a file: an IVF file, or a raw file of frames each
// preceded by its length as a 4-byte little-endian number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qvdec {

enum class ReadStatus { kFrame, kEnd, kError };

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The next frame's bytes; kEnd at a clean end of the file, kError with
    // error() saying why.
    virtual ReadStatus Read(std::vector<uint8_t>* frame) = 0;
    virtual const std::string& error() const = 0;
    // Frame rate as rate / scale frames per second.
    virtual uint32_t rate() const = 0;
    virtual uint32_t scale() const = 0;
    virtual const char* kind() const = 0;
};

// A file that begins with the IVF signature is read as IVF, any other as raw
// frames. Null with *error set when the file cannot be read or its header is
// refused.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& path, std::string* error);

std::unique_ptr<FrameSource> OpenIvfSource(const std::string& path, std::string* error);
std::unique_ptr<FrameSource> OpenRawSource(const std::string& path, std::string* error);

}  // namespace qvdec
