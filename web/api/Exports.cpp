// The C interface the JavaScript module calls: a stream handle made from
// bytes in the module's memory, its frame table, decoding by frame number
// and the current picture. Every function takes a handle that
// qv_stream_open returned and qv_stream_close has not closed yet.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <new>
#include <string>

#include "framework/CFAllocatorImpl.h"
#include "framework/CpuFeatures.h"
#include "web/api/WebStream.h"

namespace {

struct Handle {
    IAllocator* allocator;
    qvweb::WebStream* stream;
    std::string text;  // the last string handed out
};

const char* Hand(Handle* h, std::string text) {
    h->text = std::move(text);
    return h->text.c_str();
}

const qvweb::IndexedFrame* FrameAt(Handle* h, int n) {
    const auto& frames = h->stream->index().frames;
    if (n < 0 || static_cast<size_t>(n) >= frames.size())
        return nullptr;
    return &frames[static_cast<size_t>(n)];
}

}  // namespace

extern "C" {

// The kernel level this module runs: "simd128" or "c".
EMSCRIPTEN_KEEPALIVE const char* qv_kernel_level() {
    return (GetCpuFeatures() & kCpuSimd128) != 0 ? "simd128" : "c";
}

// A stream over a copy of `size` bytes at `data` (the caller may free them),
// or null when memory runs out. qv_stream_error tells whether it can be read.
EMSCRIPTEN_KEEPALIVE Handle* qv_stream_open(const uint8_t* data, uint32_t size) {
    IAllocator* allocator = nullptr;
    if (CFAllocator_CreateComponentSingleton(&allocator) != 0)
        return nullptr;
    auto* h = new (std::nothrow) Handle{allocator, nullptr, {}};
    if (h != nullptr)
        h->stream = new (std::nothrow) qvweb::WebStream(data, size, allocator);
    if (h == nullptr || h->stream == nullptr) {
        delete h;
        CFAllocator_FreeComponentSingleton(allocator);
        return nullptr;
    }
    return h;
}

EMSCRIPTEN_KEEPALIVE void qv_stream_close(Handle* h) {
    if (h == nullptr)
        return;
    delete h->stream;
    CFAllocator_FreeComponentSingleton(h->allocator);
    delete h;
}

// Why the input cannot be read at all; "" when it can.
EMSCRIPTEN_KEEPALIVE const char* qv_stream_error(Handle* h) {
    return h->stream->index().error.c_str();
}
// Why the frames end before the input does; "" at a clean end.
EMSCRIPTEN_KEEPALIVE const char* qv_stream_ending(Handle* h) {
    return h->stream->index().ending.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* qv_stream_kind(Handle* h) {
    return h->stream->index().kind.c_str();
}
EMSCRIPTEN_KEEPALIVE int qv_stream_frames(Handle* h) {
    return static_cast<int>(h->stream->index().frames.size());
}
// Frames per second, and seconds per timestamp unit.
EMSCRIPTEN_KEEPALIVE double qv_stream_frame_rate(Handle* h) {
    return h->stream->index().frame_rate;
}
EMSCRIPTEN_KEEPALIVE double qv_stream_time_unit(Handle* h) { return h->stream->index().time_unit; }
EMSCRIPTEN_KEEPALIVE void qv_stream_set_conceal(Handle* h, int conceal) {
    h->stream->set_conceal(conceal != 0);
}

// Frame n's entry in eight int32 at `out`: bytes, timestamp (low and high
// words), type (-1 unknown), width, height, quantiser, truncated. 0, or 1
// for a frame that does not exist.
EMSCRIPTEN_KEEPALIVE int qv_frame_entry(Handle* h, int n, int32_t* out) {
    const qvweb::IndexedFrame* f = FrameAt(h, n);
    if (f == nullptr)
        return 1;
    out[0] = static_cast<int32_t>(f->size);
    out[1] = static_cast<int32_t>(f->timestamp & 0xffffffffu);
    out[2] = static_cast<int32_t>(f->timestamp >> 32);
    out[3] = f->type;
    out[4] = f->width;
    out[5] = f->height;
    out[6] = f->quant;
    out[7] = f->truncated ? 1 : 0;
    return 0;
}

EMSCRIPTEN_KEEPALIVE int qv_key_frame_at_or_before(Handle* h, int n) {
    return h->stream->KeyFrameAtOrBefore(n);
}

// Decodes frame n: the outcome (0 decoded, 1 concealed, 2 failed), or -1
// for a frame that does not exist.
EMSCRIPTEN_KEEPALIVE int qv_decode(Handle* h, int n) {
    if (!h->stream->Decode(n))
        return -1;
    return static_cast<int>(h->stream->outcome());
}
EMSCRIPTEN_KEEPALIVE int qv_decode_status(Handle* h) { return h->stream->status(); }
EMSCRIPTEN_KEEPALIVE const char* qv_decode_message(Handle* h) {
    return h->stream->message().c_str();
}

// The current picture in seven int32 at `out`: the addresses of the Y, U and
// V planes' first visible samples, width, height, luma and chroma stride. 0,
// or 1 when there is none.
EMSCRIPTEN_KEEPALIVE int qv_picture(Handle* h, int32_t* out) {
    if (!h->stream->has_picture())
        return 1;
    const DecompressPicture_t& p = h->stream->picture();
    out[0] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(p.planes[0]));
    out[1] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(p.planes[1]));
    out[2] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(p.planes[2]));
    out[3] = p.width;
    out[4] = p.height;
    out[5] = p.strides[0];
    out[6] = p.strides[1];
    return 0;
}

// The current picture as width * height * 4 RGBA bytes, or null.
EMSCRIPTEN_KEEPALIVE const uint8_t* qv_picture_rgba(Handle* h) { return h->stream->Rgba(); }

// The current picture's MD5 as 32 hex digits, or "-".
EMSCRIPTEN_KEEPALIVE const char* qv_picture_md5(Handle* h) { return Hand(h, h->stream->Md5()); }

}  // extern "C"
