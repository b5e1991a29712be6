// The component and the decompressor instances the host sees.
//
// Both objects put their host-facing fields in a plain record that is a
// base of the object: the interface word (which the host holds a pointer to)
// comes first in it and points at the function table that follows. A table
// function turns the host's pointer back into the record (the interface word
// is the record's first member) and the record into the object with a
// static_cast, which applies the record's fixed offset within the object.
#pragma once

#include <cstdint>

#include "framework/CFBase.h"
#include "plugin/QuorvaneCodec.h"
#include "plugin/QuorvaneHostInterface.h"

class VideoDecompressorComponentBase;

// Component fields, in the order the host expects them.
struct VideoDecompressorComponentRecord {
    IVideoDecompressorComponent interface;  // the host's pointer; holds &functions
    int32_t ref_count;                      // host references
    CFFrameworkObject* framework;           // from Initialize; not owned
    IVideoDecompressorComponentFunctions functions;
};

class VideoDecompressorComponentBase : public CFBase, public VideoDecompressorComponentRecord {
public:
    virtual ~VideoDecompressorComponentBase();
    virtual int Initialize(CFFrameworkObject* framework) = 0;
    virtual unsigned long GetUID() const = 0;

    // Table entries: the new count; 0 for a null component. The Release that
    // reaches 0 tells the framework's owner and destroys the component.
    static int Retain(IVideoDecompressorComponent* component);
    static int Release(IVideoDecompressorComponent* component);

    // The object behind a host pointer; null for null.
    static VideoDecompressorComponentBase* FromInterface(IVideoDecompressorComponent* component);
    IVideoDecompressorComponent* Interface() { return &interface; }

protected:
    VideoDecompressorComponentBase();
    VideoDecompressorComponentBase(const VideoDecompressorComponentBase&) = delete;
    VideoDecompressorComponentBase& operator=(const VideoDecompressorComponentBase&) = delete;
};

class VideoDecompressorComponentQuorvane final : public VideoDecompressorComponentBase {
public:
    VideoDecompressorComponentQuorvane();
    ~VideoDecompressorComponentQuorvane() override;
    // Stores the framework and fills the table; always 0.
    int Initialize(CFFrameworkObject* framework) override;
    unsigned long GetUID() const override;

    // The factory the library registers: 0 with the new component in *out,
    // -2 with null.
    static int CreateComponentInstance(CFFrameworkObject* framework,
                                       IGenericComponentFunctions** generic_functions,
                                       IGenericComponent** out);
    static IVideoDecompressorInstance* CreateDecompressor(IVideoDecompressorComponent* component,
                                                          unsigned long ignored);
    static void DestroyDecompressor(IVideoDecompressorComponent* component,
                                    IVideoDecompressorInstance* instance);
};

// Instance fields, in the order the host expects them.
struct VideoDecompressorInstanceRecord {
    IVideoDecompressorInstance interface;       // the host's pointer; holds &functions
    VideoDecompressorComponentBase* component;  // creator; not owned, not retained
    IVideoDecompressorInstanceFunctions functions;
};

class VideoDecompressorInstanceBase : public CFBase, public VideoDecompressorInstanceRecord {
public:
    virtual int Initialize(VideoDecompressorComponentBase* component) = 0;
    virtual ~VideoDecompressorInstanceBase();

    // The object behind a host pointer; null for null.
    static VideoDecompressorInstanceBase* FromInterface(IVideoDecompressorInstance* instance);
    IVideoDecompressorInstance* Interface() { return &interface; }

protected:
    VideoDecompressorInstanceBase() = default;
    VideoDecompressorInstanceBase(const VideoDecompressorInstanceBase&) = delete;
    VideoDecompressorInstanceBase& operator=(const VideoDecompressorInstanceBase&) = delete;
};

class VideoDecompressorInstanceQuorvane final : public VideoDecompressorInstanceBase {
public:
    VideoDecompressorInstanceQuorvane();
    // Fills the table and creates the adapter from the component's
    // allocator: 0, or -2 when the adapter's memory cannot be had.
    int Initialize(VideoDecompressorComponentBase* component) override;
    ~VideoDecompressorInstanceQuorvane() override;

    // Table entries: the adapter's result, or 0 for a null instance or one
    // without adapter. FlushAfterSeek always answers 0.
    static int CodecSubType(IVideoDecompressorInstance* instance, unsigned long index);
    static int EmbeddedIsKeyFrame(IVideoDecompressorInstance* instance, const unsigned char* data,
                                  unsigned long size, bool flag);
    static int DecompressFrame(IVideoDecompressorInstance* instance,
                               IVideoDecompressDataStruct* record);
    static int BlitTo32(IVideoDecompressorInstance* instance, IVideoBlitTo32Struct* record);
    static int BlitTo32Single(IVideoDecompressorInstance* instance,
                              IVideoBlitTo32SingleStruct* record);
    static int BlitTo16(IVideoDecompressorInstance* instance, IVideoBlitTo16Struct* record);
    static int BlitTo16Single(IVideoDecompressorInstance* instance,
                              IVideoBlitTo16SingleStruct* record);
    static int FlushAfterSeek(IVideoDecompressorInstance* instance);
    static int GetFrameDimensions(IVideoDecompressorInstance* instance,
                                  IVideoDecompressDataStruct* record);

    QuorvaneVideoDecompressor* decompressor;  // owned; null until Initialize succeeds
};
