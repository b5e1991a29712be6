// Host records for the plug-in tests and the test host: a decode call with
// its outputs, and checks of the BGRA images it fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "plugin/QuorvaneHostInterface.h"
#include "tests/host/TestFrames.h"

// A registration broker that records the calls it gets and answers
// `result`. Its interface word comes first, so the plug-in's pointer is the
// address of the whole record; the recorded values start as none the
// plug-in gives.
struct RecordingBroker {
    IRegistrationBroker base;
    int result = 0;
    int calls = 0;
    unsigned long uid = 1, reserved_a = 1, reserved_b = 1;
    QVComponentFactory factory = nullptr;

    RecordingBroker() : base{&kFunctions} {}
    RecordingBroker(const RecordingBroker&) = delete;
    RecordingBroker& operator=(const RecordingBroker&) = delete;

    static int Register(IRegistrationBroker* broker, unsigned long uid, unsigned long reserved_a,
                        unsigned long reserved_b, QVComponentFactory factory) {
        auto* self = reinterpret_cast<RecordingBroker*>(broker);
        ++self->calls;
        self->uid = uid;
        self->reserved_a = reserved_a;
        self->reserved_b = reserved_b;
        self->factory = factory;
        return self->result;
    }
    static constexpr IRegistrationBrokerFunctions kFunctions = {nullptr, nullptr, Register};
};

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
