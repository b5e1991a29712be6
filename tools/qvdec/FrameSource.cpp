/*
 * Opens the input, chooses the container from its first bytes and moves the same stream on to the
 * source that reads the frames.
 */
#include "tools/qvdec/FrameSource.h"

#include <cstring>
#include <utility>

namespace qvdec {

std::unique_ptr<FrameSource> OpenFrameSource(const std::string& path, std::string* error) {
    qv::InputStream input;
    std::string name = path == "-" ? "standard input" : "'" + path + "'";
    if (!input.Open(path)) {
        *error = "cannot open " + name + ": " + input.ReadError();
        return nullptr;
    }
    uint8_t signature[4] = {0, 0, 0, 0};
    size_t got = input.Peek(signature, sizeof signature);
    // Tested before the empty case, so that a read error is not reported as an empty file.
    if (input.failed()) {
        *error = "cannot read " + name + ": " + input.ReadError();
        return nullptr;
    }
    if (got == 0) {
        *error = name + " is empty";
        return nullptr;
    }
    // An input shorter than four bytes cannot match and goes to the raw source.
    if (got == sizeof signature && std::memcmp(signature, "DKIF", 4) == 0)
        return OpenIvfSource(std::move(input), error);
    return OpenRawSource(std::move(input), error);
}

}  // namespace qvdec
