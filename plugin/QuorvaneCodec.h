// The decoder adapter: turns the host's decode and blit records into calls
// on one decompress context, which follows the stream's picture size as
// plugin/StreamContext.h lays down.
#pragma once

#include <cstddef>

#include "framework/IAllocator.h"
#include "plugin/QuorvaneHostInterface.h"

// What a decompressor instance drives. Results are 1 for success and 0
// otherwise, except CodecSubType. The slot order is the order of the
// instance's host table.
class IVideoDecompressor {
public:
    virtual int CodecSubType(unsigned long index) = 0;
    virtual int EmbeddedIsKeyFrame(const unsigned char* data, unsigned long size, bool flag) = 0;
    virtual int DecompressFrame(IVideoDecompressDataStruct* record) = 0;
    virtual int BlitTo32(IVideoBlitTo32Struct* record) = 0;
    virtual int BlitTo32Single(IVideoBlitTo32SingleStruct* record) = 0;
    virtual int BlitTo16(IVideoBlitTo16Struct* record) = 0;
    virtual int BlitTo16Single(IVideoBlitTo16SingleStruct* record) = 0;
    virtual int FlushAfterSeek() = 0;
    virtual int GetFrameDimensions(IVideoDecompressDataStruct* record) = 0;
    virtual ~IVideoDecompressor() = default;

    // Adapters are built only in memory the owner took with
    // IAllocator_Malloc, and a delete-expression gives it back there; the
    // global heap is never involved.
    static void* operator new(std::size_t size) = delete;
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* block) noexcept;

protected:
    IVideoDecompressor() = default;
    IVideoDecompressor(const IVideoDecompressor&) = default;
    IVideoDecompressor& operator=(const IVideoDecompressor&) = default;
};

class QuorvaneVideoDecompressor : public IVideoDecompressor {
public:
    // Opens a context of the first size (kFirstContextWidth x
    // kFirstContextHeight); if that fails the adapter has no context until a
    // DecompressFrame opens one.
    explicit QuorvaneVideoDecompressor(IAllocator* allocator);
    ~QuorvaneVideoDecompressor() override;
    QuorvaneVideoDecompressor(const QuorvaneVideoDecompressor&) = delete;
    QuorvaneVideoDecompressor& operator=(const QuorvaneVideoDecompressor&) = delete;

    int CodecSubType(unsigned long index) override;
    int EmbeddedIsKeyFrame(const unsigned char* data, unsigned long size, bool flag) override;
    int DecompressFrame(IVideoDecompressDataStruct* record) override;
    int BlitTo32(IVideoBlitTo32Struct* record) override;
    int BlitTo32Single(IVideoBlitTo32SingleStruct* record) override;
    int BlitTo16(IVideoBlitTo16Struct* record) override;
    int BlitTo16Single(IVideoBlitTo16SingleStruct* record) override;
    int FlushAfterSeek() override;
    int GetFrameDimensions(IVideoDecompressDataStruct* record) override;

    // Opens a context of width x height; the previous one must be closed.
    // Returns the new context, or null.
    void* Create(int width, int height);
    // Closes the context, if any.
    void Destroy();
    // Decodes the frame at record->data, which starts at the picture header.
    int DecompressVideo(IVideoDecompressDataStruct* record);

    // The current decompress context, or null.
    void* Context() const { return context; }

private:
    void* context;  // DecompressContext_t, owned
    IAllocator* allocator;
};
