// Host records for the plug-in tests and the test host: a decode call with
// its outputs, and checks of the BGRA images it fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "plugin/QuorvaneHostInterface.h"
#include "tests/host/TestFrames.h"

// One decode (or dimension) call as a host makes it: the record points at
// this object's bytes and outputs, so the object stays where it was made.
struct DecodeCall {
    std::vector<uint8_t> bytes;
    IVideoDecompressDataStruct record{};
    uint32_t height = 0;
    uint32_t width = 0;
    bool flag = true;

    DecodeCall(std::vector<uint8_t> data, bool embedded) : bytes(std::move(data)) {
        record.data = bytes.data();
        record.data_size = static_cast<uint32_t>(bytes.size());
        record.embedded = embedded;
        record.height_ptr = &height;
        record.width_ptr = &width;
        record.flag_ptr = &flag;
    }
    DecodeCall(const DecodeCall&) = delete;
    DecodeCall& operator=(const DecodeCall&) = delete;

    // A BGRA destination for w x h pixels with spare bytes after each row,
    // so that output ignoring row_bytes shows; the host's expected size is
    // set to w x h.
    void WantPixels(std::vector<uint8_t>& image, uint32_t w, uint32_t h) {
        record.row_bytes = static_cast<int32_t>(w * 4 + 12);
        image.assign(static_cast<size_t>(record.row_bytes) * h, 0x5A);
        record.pixels = image.data();
        width = w;
        height = h;
    }
};

inline uint32_t BgraAt(const std::vector<uint8_t>& image, int row_bytes, int x, int y) {
    uint32_t pixel;
    std::memcpy(&pixel, image.data() + static_cast<size_t>(y) * row_bytes + x * 4u, 4);
    return pixel;
}

// Every pixel of the picture, and the spare bytes after each row untouched.
inline bool ImageShows(const std::vector<uint8_t>& image, int row_bytes,
                       const TestPicture& picture) {
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            if (BgraAt(image, row_bytes, x, y) != TestColourAt(picture, x, y).argb)
                return false;
        for (int i = picture.width * 4; i < row_bytes; ++i)
            if (image[static_cast<size_t>(y) * row_bytes + i] != 0x5A)
                return false;
    }
    return true;
}

inline uint16_t Expected16(const TestColour& c, int32_t format) {
    return format == 5 ? c.rgb565 : format == 6 ? c.argb4444 : c.rgb555;
}
