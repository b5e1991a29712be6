// Feeds arbitrary frames to one decompress context: the input picks the
// context's size and output options, then every frame is decoded (and, when
// asked, converted to BGRA), on that context or by the adapter's stream rule,
// which replaces the context whenever a frame's size differs. Beyond the
// sanitizers it checks what a caller relies on: only the documented result
// codes, an image written only inside its rows and only when its format is
// accepted, nothing allocated after the open but by the stream rule's opens,
// and nothing left allocated after the close.
//
// Opening costs far more than decoding a small frame, so one context per
// picture size is kept across inputs and put back, between inputs, to the
// bytes it had just after its open (CheckpointAllocator). With
// QV_FUZZ_CHECK_RESET=1 every input is also decoded by a fresh context and
// both runs must give the same digest: an input decodes the same after any
// other input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "color/BgraImage.h"
#include "decoder/H263Decoder.h"
#include "decoder/PictureHeader.h"
#include "fuzz/CheckpointAllocator.h"
#include "fuzz/FuzzFraming.h"
#include "fuzz/FuzzLimits.h"
#include "plugin/DecompressDispatch.h"
#include "plugin/StreamContext.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;
constexpr int kRowPadding = 16;
// The stream rule remakes the image at a frame's size only up to this many
// pixels, the most a context under the fuzzing limit has; larger frames are
// decoded without one. Only a frame of a size no context opens for (a side
// above 4096) is larger, and its image would never reach a decoder: filling
// and checking one of up to a million pixels after each such frame made
// inputs of many of them take most of a second.
constexpr unsigned long kMaxImagePixels = qvfuzz::kMaxFuzzArea;

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_context: %s\n", what);
        std::abort();
    }
}

bool IsDocumentedResult(int result) {
    return result == kDecodeOk || result == kDecodeOutOfData || result == kDecodeInvalid ||
           result == kDecodeSizeChange || result == kDecodeBadMbType;
}

struct ImageBuffer {
    QVImage_t image{};
    std::vector<uint8_t> bytes;
    int padding = 0;

    void Make(int width, int height, uint8_t options) {
        padding = (options & qvfuzz::kCtxPaddedRows) ? kRowPadding : 0;
        image.format = (options & qvfuzz::kCtxBadFormat) ? 2u : kImageFormatBGRA;
        image.width = width;
        image.height = height;
        image.bottom_up = (options & qvfuzz::kCtxBottomUp) ? 1u : 0u;
        image.row_bytes = 4 * width + padding;
        bytes.assign(static_cast<size_t>(image.row_bytes) * static_cast<size_t>(height),
                     kUntouched);
        image.pixels = bytes.data();
    }

    // Bytes after each row's last pixel, and the whole image when its format
    // is refused, must still hold the fill.
    void CheckUntouched() const {
        const size_t row = static_cast<size_t>(image.row_bytes);
        if (row == 0)
            return;
        const bool refused = image.format != kImageFormatBGRA;
        for (size_t start = 0; start < bytes.size(); start += row) {
            size_t from = refused ? start : start + row - static_cast<size_t>(padding);
            for (size_t i = from; i < start + row; ++i)
                Require(bytes[i] == kUntouched, "image written outside its pixels");
        }
    }
};

void ExchangeSettings(void* context, qvfuzz::ByteSource* in, qvfuzz::Digest* digest) {
    uint8_t choice = in->Byte();
    DecompressSettings_t settings{(choice & 0x80) ? choice & 0x1f : 8, choice & 3};
    int set = DecompressSetSettings(context, &settings);
    Require(set == (settings.size == 8 ? 0 : kSettingsBadSize), "settings: wrong result on set");
    DecompressSettings_t back{settings.size, -1};
    int get = DecompressGetSettings(context, &back);
    Require(get == set, "settings: wrong result on get");
    Require(set != 0 || back.deblocking_method == settings.deblocking_method,
            "settings: method not read back");
    if (digest != nullptr)
        digest->Add(back.deblocking_method);
}

void CheckAttributes(void* context, std::vector<uint8_t>& frame, qvfuzz::Digest* digest) {
    unsigned type = 99, width = 0, height = 0;
    int result = DecompressGetFrameAttributes(
        context, frame.data(), static_cast<unsigned>(frame.size()), &type, &width, &height);
    Require(result == kDecodeOk || result == kDecodeInvalid, "attributes: undocumented result");
    Require(result != kDecodeOk || type <= kPictureEmpty, "attributes: picture type out of range");
    if (digest != nullptr) {
        digest->Add(result);
        digest->Add(static_cast<int64_t>(type) << 40 | static_cast<int64_t>(width) << 20 | height);
    }
}

void AddPlane(qvfuzz::Digest* digest, const uint8_t* origin, int stride, int width, int height) {
    for (int y = 0; y < height; ++y)
        digest->Add(origin + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(width));
}

// The visible samples of the context's current picture.
void AddCurrentPicture(qvfuzz::Digest* digest, void* context) {
    DecompressPicture_t p;
    Require(
        DecompressGetPicture(context, &p) == 0 && p.planes[1] != nullptr && p.planes[2] != nullptr,
        "decode: no current picture after success");
    Require(p.type >= kPictureIntra && p.type <= kPictureEmpty,
            "decode: current picture of no picture type");
    const int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
    AddPlane(digest, p.planes[0], p.strides[0], p.width, p.height);
    AddPlane(digest, p.planes[1], p.strides[1], cw, ch);
    AddPlane(digest, p.planes[2], p.strides[2], cw, ch);
}

// The stream rule's promises: no size change is left to the caller, a failed
// open leaves no context, and a decoded frame's context has the frame's size.
int DecodeFollowingSize(void** context, IAllocator* allocator, std::vector<uint8_t>& frame,
                        uint8_t options, ImageBuffer* buffer) {
    const unsigned size = static_cast<unsigned>(frame.size());
    QVImage_t* image = (options & qvfuzz::kCtxImage) ? &buffer->image : nullptr;
    StreamFrame_t header{};
    int result = DecompressStreamFrame(context, allocator, frame.data(), size, image, &header);
    if (result == kStreamImageSizeDiffers) {
        const unsigned long pixels = static_cast<unsigned long>(header.width) * header.height;
        if (pixels <= kMaxImagePixels)
            buffer->Make(static_cast<int>(header.width), static_cast<int>(header.height), options);
        else
            image = nullptr;
        result = DecompressStreamFrame(context, allocator, frame.data(), size, image, &header);
        Require(result != kStreamImageSizeDiffers,
                "stream rule: image of the frame's size refused");
    }
    Require(IsDocumentedResult(result) || result == kStreamOpenFailed ||
                result == kStreamImageSizeDiffers,
            "stream rule: undocumented result");
    Require(result != kDecodeSizeChange, "stream rule: size change left to the caller");
    Require(result != kStreamOpenFailed || *context == nullptr,
            "stream rule: a context held after a failed open");
    if (result == kDecodeOk) {
        DecompressPicture_t shown;
        DecompressGetPicture(*context, &shown);
        Require(static_cast<unsigned>(shown.width) == header.width &&
                    static_cast<unsigned>(shown.height) == header.height,
                "stream rule: decoded on a context of another size");
        Require(static_cast<unsigned>(shown.type) == header.type,
                "stream rule: the picture shown is not of the frame's type");
    }
    return result;
}

int DecodeOne(void** context, IAllocator* allocator, std::vector<uint8_t>& frame, uint8_t options,
              ImageBuffer* buffer) {
    if (options & qvfuzz::kCtxFollowSize)
        return DecodeFollowingSize(context, allocator, frame, options, buffer);
    int result = DecompressFrame(*context, frame.data(), static_cast<unsigned>(frame.size()),
                                 (options & qvfuzz::kCtxImage) ? &buffer->image : nullptr);
    Require(IsDocumentedResult(result), "decode: undocumented result");
    return result;
}

// Without kCtxFollowSize the context stays the one opened first; with it the
// context may be replaced, or be missing after a failed open. Decodes every
// frame of the input; with a digest, records every result and every picture
// produced. Stops, setting *refused, before a frame the stream rule would
// open a context above the fuzzing limit for.
void DecodeAll(void** context, IAllocator* allocator, qvfuzz::PictureSize size, uint8_t options,
               qvfuzz::ByteSource* in, qvfuzz::Digest* digest, bool* refused) {
    ImageBuffer buffer;
    if (options & qvfuzz::kCtxImage) {
        // A size the context refused gets an empty image, which the stream
        // rule then remakes at the first frame's size.
        if (*context != nullptr)
            buffer.Make(size.width, size.height, options);
        else
            buffer.Make(0, 0, options);
    }
    while (!in->empty()) {
        if (*context != nullptr && (options & qvfuzz::kCtxSettings))
            ExchangeSettings(*context, in, digest);
        std::vector<uint8_t> frame = in->Frame();
        if ((options & qvfuzz::kCtxFollowSize) &&
            qvfuzz::AnnouncesOverLimit(frame.data(), frame.size())) {
            *refused = true;
            return;
        }
        if (*context != nullptr && (options & qvfuzz::kCtxAttributes))
            CheckAttributes(*context, frame, digest);
        int result = DecodeOne(context, allocator, frame, options, &buffer);
        if (result == kDecodeOk && (options & qvfuzz::kCtxAlpha))
            DecompressSetAlpha(*context, *context);
        if (options & qvfuzz::kCtxImage)
            buffer.CheckUntouched();
        if (digest != nullptr) {
            digest->Add(result);
            if (result == kDecodeOk)
                AddCurrentPicture(digest, *context);
            digest->Add(buffer.bytes.data(), buffer.bytes.size());
        }
    }
}

// One open context and the allocator that holds all of it, checkpointed
// right after the open.
struct KeptContext {
    qvfuzz::CheckpointAllocator allocator;
    void* context = nullptr;
};

constexpr size_t kMaxKeptContexts = 256;

void CheckAllReturned(const qvfuzz::CheckpointAllocator& allocator) {
    Require(allocator.live_blocks() == 0, "blocks left allocated after close");
    Require(allocator.bad_deletes() == 0, "a block was released twice or never allocated");
}

void CloseKept(KeptContext* kept) {
    kept->allocator.Restore();
    DecompressClose(kept->context);
    CheckAllReturned(kept->allocator);
}

// The kept context of this size, opened (and checkpointed) on first use;
// null when the size cannot be opened.
KeptContext* KeptFor(qvfuzz::PictureSize size) {
    static std::map<std::pair<int, int>, std::unique_ptr<KeptContext>> kept;
    auto it = kept.find({size.width, size.height});
    if (it != kept.end())
        return it->second.get();
    if (kept.size() == kMaxKeptContexts) {
        for (auto& entry : kept)
            CloseKept(entry.second.get());
        kept.clear();
    }
    auto fresh = std::make_unique<KeptContext>();
    fresh->context = DecompressOpen(size.width, size.height, fresh->allocator.get());
    if (fresh->context == nullptr) {
        Require(fresh->allocator.live_blocks() == 0, "blocks left allocated after a failed open");
        return nullptr;
    }
    fresh->allocator.Checkpoint();
    return kept.emplace(std::make_pair(size.width, size.height), std::move(fresh))
        .first->second.get();
}

struct FreshRun {
    uint64_t digest;
    bool refused;
};

// The input on a context opened for it alone, closed afterwards. Its
// allocator holds nothing between inputs; the restore makes the blocks an
// input released spares for the next one (opens of the same sizes reuse
// warm memory), none of which any context can still refer to.
FreshRun DecodeOnFreshContext(const uint8_t* data, size_t size) {
    static qvfuzz::CheckpointAllocator* const allocator = new qvfuzz::CheckpointAllocator;
    qvfuzz::ByteSource in(data, size);
    const qvfuzz::PictureSize picture = qvfuzz::ReadPictureSize(&in);
    const uint8_t options = in.Byte();
    qvfuzz::Digest digest;
    bool refused = false;
    void* context = DecompressOpen(picture.width, picture.height, allocator->get());
    if (context != nullptr || (options & qvfuzz::kCtxFollowSize))
        DecodeAll(&context, allocator->get(), picture, options, &in, &digest, &refused);
    DecompressClose(context);
    CheckAllReturned(*allocator);
    allocator->Restore();
    return {digest.value(), refused};
}

// The input on the kept context of its size. Without the stream rule
// nothing may be allocated; with it, a context it opened in place of the
// kept one is closed here, and then every block must be back.
bool DecodeOnKeptContext(KeptContext* kept, qvfuzz::PictureSize picture, uint8_t options,
                         qvfuzz::ByteSource* in, qvfuzz::Digest* digest) {
    bool refused = false;
    void* context = kept->context;
    const unsigned long requests = kept->allocator.requests();
    DecodeAll(&context, kept->allocator.get(), picture, options, in, digest, &refused);
    Require((options & qvfuzz::kCtxFollowSize) || kept->allocator.requests() == requests,
            "memory requested after the open");
    Require(kept->allocator.bad_deletes() == 0, "a block was released twice or never allocated");
    if (context != kept->context) {
        DecompressClose(context);
        CheckAllReturned(kept->allocator);
    }
    kept->allocator.Restore();
    return refused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvfuzz::ByteSource in(data, size);
    const qvfuzz::PictureSize picture = qvfuzz::ReadPictureSize(&in);
    const uint8_t options = in.Byte();
    if (qvfuzz::OverFuzzLimit(static_cast<uint64_t>(picture.width),
                              static_cast<uint64_t>(picture.height)))
        return -1;  // not kept in the corpus
    KeptContext* kept = KeptFor(picture);
    if (kept == nullptr) {
        // A size no context opens for: only the stream rule decodes, on
        // contexts of the frames' sizes, opened for this input alone.
        if (!(options & qvfuzz::kCtxFollowSize))
            return 0;
        return DecodeOnFreshContext(data, size).refused ? -1 : 0;
    }
    const bool checking = qvfuzz::CheckingReset();
    qvfuzz::Digest digest;
    if (DecodeOnKeptContext(kept, picture, options, &in, checking ? &digest : nullptr))
        return -1;
    if (checking)
        Require(DecodeOnFreshContext(data, size).digest == digest.value(),
                "the kept context decodes differently from a fresh one");
    return 0;
}
