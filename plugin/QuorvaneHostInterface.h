// The objects and records that pass between a host media framework and the
// Quorvane video-decompressor plug-in (libplumeviddec_quorvane.so).
//
// This is a C++ header: it needs C++11 or later (the plug-in itself is built
// as C++17), and a host calls the plug-in from C++ code, since the one
// exported entry has C++ linkage. HOST.md in the source tree is the
// integrator's guide: the call sequence, the frame prefix, threading, memory
// and what each result means.
//
// A host builds against this header alone (it is installed with the
// library, together with framework/IAllocator.h, the allocator interface a
// host implements). Every object here has the host interface form: its
// first word points to a table of plain functions, and each function takes
// the object itself first. The plug-in fills in the tables of its component
// and instances; the host fills in those of its broker, owner and
// allocator.
//
// Record layouts are binding. The offsets asserted below are those of the
// 32-bit ARM target; bytes the plug-in neither reads nor writes are declared
// as filler (32-bit words, and three bytes after the one-byte flag), so that
// 64-bit hosts get one fixed layout too (asserted as well).
#pragma once

#if !defined(__cplusplus) || __cplusplus < 201103L
#error "QuorvaneHostInterface.h is a C++ header and needs C++11 or later"
#endif

#include <cstddef>
#include <cstdint>

#include "framework/IAllocator.h"

// The one symbol the library exports. Its name is the signature-encoded
// (mangled) name of RegisterComponents(IRegistrationBroker*), which is what
// a host passes to dlsym.
#define QV_PLUGIN_EXPORT __attribute__((visibility("default")))

constexpr char kRegisterComponentsSymbol[] = "_Z18RegisterComponentsP19IRegistrationBroker";

// Identifier of the video-decompressor component the library registers.
constexpr unsigned long kQuorvaneComponentUID = 770;

// The value of CodecSubType(0).
constexpr int kQuorvaneCodecSubType = 2;

struct IRegistrationBroker;
struct IFrameworkOwner;
struct CFFrameworkObject;
struct IVideoDecompressorComponent;
struct IVideoDecompressorInstance;
struct IVideoDecompressDataStruct;
struct IVideoBlitTo32Struct;
struct IVideoBlitTo32SingleStruct;
struct IVideoBlitTo16Struct;
struct IVideoBlitTo16SingleStruct;

// The host's generic view of a component and its generic function table.
// Both stay opaque: the factory hands out an IGenericComponent* that is the
// address of the component's interface word, and a component of UID 770 is
// used through IVideoDecompressorComponent (see AsVideoDecompressorComponent).
struct IGenericComponent;
struct IGenericComponentFunctions;

// A table entry the plug-in neither calls nor fills.
using QVReservedEntry = void (*)();

// The component factory passed to the broker. 0 with the component in *out,
// or -2 with *out null. *generic_functions must be null on entry.
using QVComponentFactory = int (*)(CFFrameworkObject* framework,
                                   IGenericComponentFunctions** generic_functions,
                                   IGenericComponent** out);

// The exported entry, for hosts that resolve it with dlsym.
using QVRegisterComponentsFunction = int (*)(IRegistrationBroker* broker);

// ---------------------------------------------------------------------------
// Host objects the plug-in calls.

struct IRegistrationBrokerFunctions {
    QVReservedEntry reserved_1;
    QVReservedEntry reserved_2;
    // Called once by RegisterComponents with (broker, 770, 0, 0, factory);
    // its result is what RegisterComponents returns.
    int (*Register)(IRegistrationBroker* broker, unsigned long uid, unsigned long reserved_a,
                    unsigned long reserved_b, QVComponentFactory factory);
};

struct IRegistrationBroker {
    const IRegistrationBrokerFunctions* functions;
};

struct IFrameworkOwnerFunctions {
    QVReservedEntry reserved_1;
    QVReservedEntry reserved_2;
    QVReservedEntry reserved_3;
    // Called with (owner, 770, 0) when a component's count falls to 0, just
    // before the component is freed. The result is ignored.
    int (*ComponentReleased)(IFrameworkOwner* owner, unsigned long uid, unsigned long reserved);
};

struct IFrameworkOwner {
    const IFrameworkOwnerFunctions* functions;
};

// Handed to the factory. `allocator` supplies every byte of every component
// and instance made with this object and must outlive them; `owner` may be
// null.
struct CFFrameworkObject {
    IFrameworkOwner* owner;
    IAllocator* allocator;
};

// ---------------------------------------------------------------------------
// Plug-in objects the host calls. Each pointer is the address of a word that
// holds the address of the object's table.

struct IVideoDecompressorComponentFunctions {
    // Add or drop one reference; both return the new count. A component
    // starts with a count of 0: call Retain first, once for every Release to
    // come (a Release without one takes the count below 0, and the component
    // is then never freed). The Release that brings the count back to 0 tells
    // the owner and frees the component. Instances hold no reference:
    // destroy them all before the last Release.
    int (*Retain)(IVideoDecompressorComponent* component);
    int (*Release)(IVideoDecompressorComponent* component);
    // A new instance for one stream, or null. The second argument is unused.
    IVideoDecompressorInstance* (*CreateDecompressor)(IVideoDecompressorComponent* component,
                                                      unsigned long reserved);
    // Destroys an instance from CreateDecompressor; null is ignored.
    void (*DestroyDecompressor)(IVideoDecompressorComponent* component,
                                IVideoDecompressorInstance* instance);
};

struct IVideoDecompressorComponent {
    const IVideoDecompressorComponentFunctions* functions;
};

// Every entry returns 0 for a null instance. Decoding, query and blit
// entries return 1 on success and 0 otherwise. An instance without a decoder
// (its first open failed, or the open for a new picture size did) answers 0
// to queries and blits and writes nothing, until a DecompressFrame opens a
// decoder at that frame's size.
struct IVideoDecompressorInstanceFunctions {
    // kQuorvaneCodecSubType for index 0, -1 for every other index.
    int (*CodecSubType)(IVideoDecompressorInstance* instance, unsigned long index);
    // 1 when `data` (a frame without prefix byte) is an intra picture. `flag`
    // is unused.
    int (*EmbeddedIsKeyFrame)(IVideoDecompressorInstance* instance, const unsigned char* data,
                              unsigned long size, bool flag);
    int (*DecompressFrame)(IVideoDecompressorInstance* instance,
                           IVideoDecompressDataStruct* record);
    int (*BlitTo32)(IVideoDecompressorInstance* instance, IVideoBlitTo32Struct* record);
    int (*BlitTo32Single)(IVideoDecompressorInstance* instance,
                          IVideoBlitTo32SingleStruct* record);
    int (*BlitTo16)(IVideoDecompressorInstance* instance, IVideoBlitTo16Struct* record);
    int (*BlitTo16Single)(IVideoDecompressorInstance* instance,
                          IVideoBlitTo16SingleStruct* record);
    // Always 0.
    int (*FlushAfterSeek)(IVideoDecompressorInstance* instance);
    // Stores the size of a frame that carries its prefix byte; 0 and nothing
    // stored for a frame marked embedded (learn an embedded frame's size
    // from DecompressFrame, which stores it).
    int (*GetFrameDimensions)(IVideoDecompressorInstance* instance,
                              IVideoDecompressDataStruct* record);
    // Never filled: a host that looks past the nine entries finds null.
    QVReservedEntry reserved[4];
};

struct IVideoDecompressorInstance {
    const IVideoDecompressorInstanceFunctions* functions;
};

// The factory's out-parameter, seen as the video-decompressor component it
// is for UID 770: both are the address of the component's interface word.
inline IVideoDecompressorComponent* AsVideoDecompressorComponent(IGenericComponent* component) {
    return reinterpret_cast<IVideoDecompressorComponent*>(component);
}

// ---------------------------------------------------------------------------
// Records.

// One compressed frame and where its results go.
struct IVideoDecompressDataStruct {
    uint32_t reserved_0;
    uint8_t* data;  // the frame; see `embedded`
    uint32_t reserved_8;
    uint32_t data_size;  // bytes at `data`
    // true: `data` starts with the picture header. false: a one-byte prefix
    // comes first, whose high four bits must not be 0; DecompressFrame steps
    // `data` and `data_size` past it in this record.
    bool embedded;
    uint8_t reserved_17[3];
    int32_t deblocking;  // deblocking request; 0 keeps the current method
    uint32_t reserved_24;
    uint32_t reserved_28;
    // With `pixels`: bytes from one row to the next, at least 4 x width
    // (rows go down); a smaller value (0, a negative one) refuses the call.
    int32_t row_bytes;
    // Receives the frame's height, or null for none; with `pixels`, read
    // first as the expected height and then required.
    uint32_t* height_ptr;
    uint32_t* width_ptr;  // the same for the width
    bool* flag_ptr;       // cleared by every DecompressFrame that accepts the prefix; may be null
    uint8_t* pixels;      // BGRA destination of width x height pixels, or null
};

// Pixels of the current picture. Positions count from its top-left pixel: x
// to the right, y downwards. A request that reaches outside the picture (or
// a count below 1), or a null record or `dest`, writes nothing and returns
// 0. Before the first decoded picture every request is answered with opaque
// black (32-bit) or 0 (16-bit) pixels, `count` of them for a run.
struct IVideoBlitTo32Struct {
    int32_t x;
    int32_t y;
    int32_t count;
    uint32_t* dest;  // count pixels 0xAARRGGBB, alpha 0xff
};

struct IVideoBlitTo32SingleStruct {
    int32_t x;
    int32_t y;
    uint32_t* dest;
};

// `format`: 5 RGB565 (green carries five bits, bit 5 is 0), 6 ARGB4444
// (alpha 15), every other value RGB555 (bit 15 is 0).
struct IVideoBlitTo16Struct {
    int32_t x;
    int32_t y;
    int32_t count;
    uint16_t* dest;
    int32_t format;
};

struct IVideoBlitTo16SingleStruct {
    int32_t x;
    int32_t y;
    uint16_t* dest;
    int32_t format;
};

// The exported entry: registers the component (UID 770) with its factory
// through the broker's Register and returns that call's result.
QV_PLUGIN_EXPORT int RegisterComponents(IRegistrationBroker* broker);

// ---------------------------------------------------------------------------
// Layout checks.

static_assert(sizeof(bool) == 1, "the decode record holds one-byte flags");

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(IVideoDecompressDataStruct, data) == 4, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, reserved_8) == 8, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, data_size) == 12, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, embedded) == 16, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, deblocking) == 20, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, reserved_24) == 24, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, reserved_28) == 28, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, row_bytes) == 32, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, height_ptr) == 36, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, width_ptr) == 40, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, flag_ptr) == 44, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, pixels) == 48, "decode record layout");
static_assert(sizeof(IVideoDecompressDataStruct) == 52, "decode record layout");

static_assert(offsetof(IVideoBlitTo32Struct, count) == 8, "blit record layout");
static_assert(offsetof(IVideoBlitTo32Struct, dest) == 12, "blit record layout");
static_assert(sizeof(IVideoBlitTo32Struct) == 16, "blit record layout");
static_assert(offsetof(IVideoBlitTo32SingleStruct, dest) == 8, "blit record layout");
static_assert(sizeof(IVideoBlitTo32SingleStruct) == 12, "blit record layout");
static_assert(offsetof(IVideoBlitTo16Struct, count) == 8, "blit record layout");
static_assert(offsetof(IVideoBlitTo16Struct, dest) == 12, "blit record layout");
static_assert(offsetof(IVideoBlitTo16Struct, format) == 16, "blit record layout");
static_assert(sizeof(IVideoBlitTo16Struct) == 20, "blit record layout");
static_assert(offsetof(IVideoBlitTo16SingleStruct, dest) == 8, "blit record layout");
static_assert(offsetof(IVideoBlitTo16SingleStruct, format) == 12, "blit record layout");
static_assert(sizeof(IVideoBlitTo16SingleStruct) == 16, "blit record layout");

static_assert(offsetof(CFFrameworkObject, allocator) == 4, "framework object layout");
static_assert(offsetof(IRegistrationBrokerFunctions, Register) == 8, "broker table layout");
static_assert(offsetof(IFrameworkOwnerFunctions, ComponentReleased) == 12, "owner table layout");
static_assert(sizeof(IVideoDecompressorComponentFunctions) == 16, "component table layout");
static_assert(offsetof(IVideoDecompressorInstanceFunctions, GetFrameDimensions) == 32,
              "instance table layout");
static_assert(sizeof(IVideoDecompressorInstanceFunctions) == 52, "instance table layout");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(offsetof(IVideoDecompressDataStruct, data) == 8, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, data_size) == 20, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, embedded) == 24, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, deblocking) == 28, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, row_bytes) == 40, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, height_ptr) == 48, "decode record layout");
static_assert(offsetof(IVideoDecompressDataStruct, pixels) == 72, "decode record layout");
static_assert(sizeof(IVideoDecompressDataStruct) == 80, "decode record layout");
static_assert(offsetof(IVideoBlitTo32Struct, dest) == 16, "blit record layout");
static_assert(offsetof(IVideoBlitTo16Struct, format) == 24, "blit record layout");
static_assert(offsetof(IVideoBlitTo16SingleStruct, format) == 16, "blit record layout");
static_assert(sizeof(IVideoDecompressorInstanceFunctions) == 104, "instance table layout");
#endif
