#include "plugin/QuorvaneCodec.h"

#include <cstdint>

#include "color/BgraImage.h"
#include "color/DecompressContextRecord.h"
#include "color/RgbBlitters.h"
#include "decoder/H263Decoder.h"
#include "framework/TaggedBlock.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

namespace {

// The host's frames carry one byte in front of the picture header unless the
// record says they are embedded. A byte below 16 marks data that is no frame.
bool PrefixAccepted(const IVideoDecompressDataStruct* record) {
    return record->data_size != 0 && (record->data[0] >> 4) != 0;
}

// Null data of no bytes is an empty frame; null data that claims bytes
// cannot be read.
bool DataReadable(const IVideoDecompressDataStruct* record) {
    return record->data != nullptr || record->data_size == 0;
}

// The host may leave any out-pointer null: what it does not ask for is not
// stored.
template <typename T>
void StoreIfAsked(T* where, T value) {
    if (where != nullptr)
        *where = value;
}

// The host's request keeps its method in bits 1 to 3; everything above
// method 2 is method 2.
int DeblockingMethodFor(int32_t request) {
    unsigned bits = (static_cast<uint32_t>(request) >> 1) & 7u;
    return bits < 2 ? static_cast<int>(bits) : 2;
}

EPixelFormat PixelFormatFor(int32_t host_format) {
    switch (host_format) {
    case ePixelFormatRGB565:
        return ePixelFormatRGB565;
    case ePixelFormatARGB4444:
        return ePixelFormatARGB4444;
    default:
        return ePixelFormatRGB555;
    }
}

// A query's parse of a frame's header. A header that cannot be read leaves
// every attribute 0, which callers take as they come (a key frame of size
// 0 x 0). It uses a reader of its own, not the context's: a header cut short
// leaves an error in its reader, which in the context's would fail the
// host's next frame.
// Null data holds no bytes, whatever its size says.
StreamFrame_t ReadAttributes(const unsigned char* data, unsigned long size) {
    StreamFrame_t frame;
    ReadStreamFrame(nullptr, const_cast<unsigned char*>(data),
                    data != nullptr ? static_cast<unsigned>(size) : 0u, &frame);
    return frame;
}

const DecompressContext_t* AsContext(const void* context) {
    return static_cast<const DecompressContext_t*>(context);
}

bool HasPicture(const void* context) { return AsContext(context)->planes->y_plane != nullptr; }

// Blit requests are checked against the current picture so that a host's
// bad position or count cannot make the blitters read outside the picture
// planes or write an unbounded run. Before the first picture the blitters
// read no planes, so every request goes through unchanged.
bool RunInPicture(const void* context, int32_t x, int32_t y, int32_t count) {
    if (!HasPicture(context))
        return true;
    const DecompressContext_t* ctx = AsContext(context);
    return x >= 0 && y >= 0 && y < ctx->height && count >= 1 &&
           static_cast<int64_t>(x) + count <= ctx->width;
}

bool PixelInPicture(const void* context, int32_t x, int32_t y) {
    return RunInPicture(context, x, y, 1);
}

// A blit needs a record and somewhere to write.
template <typename Record>
bool BlitAsked(const Record* record) {
    return record != nullptr && record->dest != nullptr;
}

}  // namespace

void IVideoDecompressor::operator delete(void* block) noexcept { IAllocator_Free(block); }

QuorvaneVideoDecompressor::QuorvaneVideoDecompressor(IAllocator* allocator_)
    : context(nullptr), allocator(allocator_) {
    Create(kFirstContextWidth, kFirstContextHeight);
}

QuorvaneVideoDecompressor::~QuorvaneVideoDecompressor() { Destroy(); }

void* QuorvaneVideoDecompressor::Create(int width, int height) {
    context = DecompressOpen(width, height, allocator);
    return context;
}

void QuorvaneVideoDecompressor::Destroy() {
    if (context == nullptr)
        return;
    DecompressClose(context);
    context = nullptr;
}

int QuorvaneVideoDecompressor::CodecSubType(unsigned long index) {
    return index == 0 ? kQuorvaneCodecSubType : -1;
}

int QuorvaneVideoDecompressor::EmbeddedIsKeyFrame(const unsigned char* data, unsigned long size,
                                                  bool) {
    if (context == nullptr)
        return 0;
    return ReadAttributes(data, size).type == 0 ? 1 : 0;
}

int QuorvaneVideoDecompressor::DecompressFrame(IVideoDecompressDataStruct* record) {
    if (record == nullptr || !DataReadable(record))
        return 0;
    if (!record->embedded) {
        if (!PrefixAccepted(record))
            return 0;
        record->data += 1;
        record->data_size -= 1;
    }
    StoreIfAsked(record->flag_ptr, false);
    return DecompressVideo(record);
}

// The size-change course is the stream rule's: a frame of another size gets
// a context of its own size within this call, and after an open has failed
// the adapter holds no context until the next frame opens one at that frame's
// size. The deblocking request goes to the context that exists now; one the
// course opens starts with the default method.
int QuorvaneVideoDecompressor::DecompressVideo(IVideoDecompressDataStruct* record) {
    if (context != nullptr && record->deblocking != 0) {
        DecompressSettings_t settings{static_cast<int32_t>(sizeof(DecompressSettings_t)),
                                      DeblockingMethodFor(record->deblocking)};
        DecompressSetSettings(context, &settings);
    }
    // The host's expected sizes are the image's; the course refuses an image
    // that is not of the frame's size, or whose rows cannot hold its width.
    // Without both sizes there is no image size to check: refused as one
    // that differs.
    QVImage_t image{};
    if (record->pixels != nullptr) {
        if (record->width_ptr == nullptr || record->height_ptr == nullptr)
            return 0;
        image = QVImage_t{kImageFormatBGRA,
                          static_cast<int32_t>(*record->width_ptr),
                          static_cast<int32_t>(*record->height_ptr),
                          0,
                          record->row_bytes,
                          record->pixels};
    }
    StreamFrame_t frame;
    int result = DecompressStreamFrame(&context, allocator, record->data, record->data_size,
                                       record->pixels != nullptr ? &image : nullptr, &frame);
    if (result == kStreamImageSizeDiffers)
        return 0;
    StoreIfAsked(record->height_ptr, frame.height);
    StoreIfAsked(record->width_ptr, frame.width);
    return result == kDecodeOk ? 1 : 0;
}

int QuorvaneVideoDecompressor::BlitTo32(IVideoBlitTo32Struct* record) {
    if (context == nullptr || !BlitAsked(record) ||
        !RunInPicture(context, record->x, record->y, record->count))
        return 0;
    BlitYUVto32(context, record->x, record->y, record->count, record->dest);
    return 1;
}

int QuorvaneVideoDecompressor::BlitTo32Single(IVideoBlitTo32SingleStruct* record) {
    if (context == nullptr || !BlitAsked(record) || !PixelInPicture(context, record->x, record->y))
        return 0;
    BlitYUVto32Single(context, record->x, record->y, record->dest);
    return 1;
}

int QuorvaneVideoDecompressor::BlitTo16(IVideoBlitTo16Struct* record) {
    if (context == nullptr || !BlitAsked(record) ||
        !RunInPicture(context, record->x, record->y, record->count))
        return 0;
    BlitYUVto16(context, record->x, record->y, record->count, record->dest,
                PixelFormatFor(record->format));
    return 1;
}

int QuorvaneVideoDecompressor::BlitTo16Single(IVideoBlitTo16SingleStruct* record) {
    if (context == nullptr || !BlitAsked(record) || !PixelInPicture(context, record->x, record->y))
        return 0;
    BlitYUVto16Single(context, record->x, record->y, record->dest,
                      PixelFormatFor(record->format));
    return 1;
}

int QuorvaneVideoDecompressor::FlushAfterSeek() { return 1; }

int QuorvaneVideoDecompressor::GetFrameDimensions(IVideoDecompressDataStruct* record) {
    if (context == nullptr || record == nullptr || !DataReadable(record) || record->embedded ||
        !PrefixAccepted(record))
        return 0;
    StreamFrame_t frame = ReadAttributes(record->data + 1, record->data_size - 1);
    StoreIfAsked(record->height_ptr, frame.height);
    StoreIfAsked(record->width_ptr, frame.width);
    return 1;
}
