// How a fuzz input is laid out, shared by the fuzz targets, which read it,
// and the seed generator, which writes it.
//
// Both targets read their input front to back through ByteSource: fixed
// fields first, then compressed frames, each a 2-byte little-endian length
// followed by that many bytes (fewer when the input ends first). Reads past
// the end yield zeros, so every input, however short, is a valid program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/PictureHeader.h"

namespace qvfuzz {

class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() {
        uint16_t lo = Byte();
        return static_cast<uint16_t>(lo | Byte() << 8);
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | static_cast<uint32_t>(U16()) << 16;
    }
    // The next frame. Its bytes are copied into a block of exactly their
    // size, so the sanitizer sees any read past the frame's end.
    std::vector<uint8_t> Frame() {
        size_t want = U16();
        size_t take = want < size_ - pos_ ? want : size_ - pos_;
        std::vector<uint8_t> frame(data_ + pos_, data_ + pos_ + take);
        pos_ += take;
        return frame;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

inline void AppendU16(std::vector<uint8_t>* out, unsigned value) {
    out->push_back(static_cast<uint8_t>(value & 0xff));
    out->push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}

constexpr size_t kMaxFrameBytes = 0xffff;

inline void AppendFrame(std::vector<uint8_t>* out, const uint8_t* frame, size_t size) {
    if (size > kMaxFrameBytes)
        size = kMaxFrameBytes;
    AppendU16(out, static_cast<unsigned>(size));
    out->insert(out->end(), frame, frame + size);
}

// Picture size of a context, chosen by the first input byte:
//   selector % 8 == 0: width and height from the next two bytes (0..255);
//   selector % 8 == 1: width and height as 16-bit values; a value with its
//                      top bit set stays as it is (a size the decoder must
//                      refuse), any other is taken modulo 1024 to keep opens
//                      cheap;
//   2..6: the picture header's fixed sizes of the same size codes;
//   7: 176 x 144.
struct PictureSize {
    int width;
    int height;
};

inline int WideDimension(uint16_t v) { return (v & 0x8000) ? v : v % 1024; }

inline PictureSize ReadPictureSize(ByteSource* in) {
    unsigned selector = in->Byte() % 8u;
    if (selector == 0) {
        int w = in->Byte();
        return {w, in->Byte()};
    }
    if (selector == 1) {
        int w = WideDimension(in->U16());
        return {w, WideDimension(in->U16())};
    }
    // Selector 7 (the reserved size code) stands for 176 x 144.
    const StandardPictureSize& fixed =
        kStandardPictureSizes[(selector == 7 ? 3 : selector) - kFirstStandardSizeCode];
    return {fixed.width, fixed.height};
}

inline void AppendPictureSize(std::vector<uint8_t>* out, PictureSize size) {
    const int32_t code = PictureSizeCodeOf(size.width, size.height);
    if (code >= kFirstStandardSizeCode) {
        out->push_back(static_cast<uint8_t>(code));
        return;
    }
    if (code == 0) {
        out->push_back(0);
        out->push_back(static_cast<uint8_t>(size.width));
        out->push_back(static_cast<uint8_t>(size.height));
        return;
    }
    out->push_back(1);
    AppendU16(out, static_cast<unsigned>(size.width));
    AppendU16(out, static_cast<unsigned>(size.height));
}

// fuzz_context: after the picture size, one byte of options, then frames.
enum ContextOption : uint8_t {
    kCtxImage = 1,         // convert each decoded picture into a BGRA image
    kCtxBottomUp = 2,      // ... written bottom-up
    kCtxBadFormat = 4,     // ... with an image format the output refuses
    kCtxAlpha = 8,         // attach the context's own luma as alpha plane
    kCtxAttributes = 16,   // read each frame's attributes before decoding it
    kCtxPaddedRows = 32,   // image rows longer than the picture
    kCtxSettings = 64,     // exchange a settings record before each frame
    kCtxFollowSize = 128,  // decode by the adapter's stream rule: the context
                           // follows each frame's size (and the image with it)
};

// fuzz_plugin: a sequence of host calls, each an operation byte followed by
// its arguments.
enum PluginOp : uint8_t {
    kOpDecode = 0,       // options byte, deblocking byte, frame
    kOpDimensions,       // options byte, frame
    kOpKeyFrame,         // frame
    kOpBlit32,           // options byte, x, y, count (16-bit each)
    kOpBlit32Single,     // options byte, x, y
    kOpBlit16,           // options byte, x, y, count, format byte
    kOpBlit16Single,     // options byte, x, y, format byte
    kOpSubTypeAndFlush,  // index byte
    kOpRecreate,         // none: destroys the instance and makes a new one (the
                         // first kMaxRemakes of an input; later ones do nothing)
    kPluginOpCount,
};

// A remade instance is in the state every input starts from, so a third
// remake in one input reaches nothing a shorter input does not; each costs a
// destroy, a restore and, at the next decode, an open (inputs of thousands
// of remakes, one byte each, took a fifth of a second).
constexpr unsigned kMaxRemakes = 2;

// Options of kOpDecode and kOpDimensions.
enum DecodeOption : uint8_t {
    kDecEmbedded = 1,  // the frame carries no prefix byte
    kDecPixels = 2,    // decode into a BGRA buffer of the frame's size
    kDecAskFirst = 4,  // learn the size through GetFrameDimensions first
};

// fuzz_host_calls: a frame count byte (1 + value % kHostMaxFrames) and that
// many frames, then host calls, each an operation byte followed by its
// arguments. The operation is (byte & 0x7f) % kHostOpCount; bit 7 picks the
// instance.
constexpr unsigned kHostMaxFrames = 6;

enum HostOp : uint8_t {
    kHostDecode = 0,      // options byte (DecodeOption, kHostBadPrefix), deblocking byte
    kHostDimensions,      // frame byte (HostFrame), options byte
    kHostKeyFrame,        // frame byte (HostFrame)
    kHostBlit32,          // options byte, x, y, count (16-bit each)
    kHostBlit32Single,    // options byte, x, y
    kHostBlit16,          // options byte, x, y, count, format byte
    kHostBlit16Single,    // options byte, x, y, format byte
    kHostFlushAndSeek,    // byte: the next frame to decode, modulo the frame count
    kHostDestroy,         // none: destroys the instance
    kHostCreate,          // none: destroys the instance if there is one, makes a new one
    kHostFailAllocation,  // byte: allocation 1 + value % 48 from now fails
    kHostDecodeVariant,   // options byte (as kHostDecode), variant byte (DecodeVariant)
    kHostOpCount,
};

// The variant byte of kHostDecodeVariant: out-pointers left null (bits 0 to
// 2) and the row pitch (bits 3 to 5) as kVariantPitches lists them, from
// 4 x width up and down to bottom-up and zero pitches.
enum DecodeVariant : uint8_t {
    kVarNullFlag = 1,
    kVarNullHeight = 2,
    kVarNullWidth = 4,
};
constexpr int kVariantPitchShift = 3;
constexpr int kVariantPitchCount = 8;

// Frame byte of the queries: which frame, relative to the next one to decode.
enum HostFrame : uint8_t {
    kHostCurrentFrame = 0,   // the one decoded last
    kHostPreviousFrame = 1,  // the one before it
    kHostNextFrame = 2,      // the one the next decode takes
};

// With kDecEmbedded clear, a prefix byte below 16, which the plug-in refuses.
constexpr uint8_t kHostBadPrefix = 8;

// Options of the blits: in range, positions are reduced into the current
// picture; out of range, x and y are taken as signed values as they stand.
enum BlitOption : uint8_t {
    kBlitInRange = 1,
};

}  // namespace qvfuzz
