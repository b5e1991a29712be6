// Feeds arbitrary frames to one decompress context: the input picks the
// context's size and output options, then every frame is decoded (and, when
// asked, converted to BGRA). Beyond the sanitizers it checks what a caller
// relies on: only the documented result codes, an image written only inside
// its rows and only when its format is accepted, nothing allocated after the
// open, and nothing left allocated after the close.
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
#include "fuzz/CheckpointAllocator.h"
#include "fuzz/FuzzFraming.h"
#include "fuzz/FuzzLimits.h"
#include "plugin/DecompressDispatch.h"

namespace {

constexpr uint8_t kUntouched = 0xEE;
constexpr int kRowPadding = 16;

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_context: %s\n", what);
        std::abort();
    }
}

bool IsDocumentedResult(int result) {
    return result == 0 || result == 4 || result == 12 || result == 30 || result == 44;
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
    Require(set == (settings.size == 8 ? 0 : 16), "settings: wrong result on set");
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
    Require(result == 0 || result == 12, "attributes: undocumented result");
    Require(result != 0 || type <= 3, "attributes: picture type out of range");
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
void AddCurrentPicture(qvfuzz::Digest* digest, void* context, qvfuzz::PictureSize size) {
    const auto* ctx = static_cast<const DecompressContext_t*>(context);
    const FramePlanes_t* p = ctx->planes;
    Require(p->y_plane != nullptr && p->u_plane != nullptr && p->v_plane != nullptr,
            "decode: no current picture after success");
    const int cw = (size.width + 1) / 2, ch = (size.height + 1) / 2;
    AddPlane(digest, p->y_plane, ctx->luma_stride, size.width, size.height);
    AddPlane(digest, p->u_plane, ctx->chroma_stride, cw, ch);
    AddPlane(digest, p->v_plane, ctx->chroma_stride, cw, ch);
}

// Decodes every frame of the input; with a digest, records every result and
// every picture produced.
void DecodeAll(void* context, qvfuzz::PictureSize size, uint8_t options, qvfuzz::ByteSource* in,
               qvfuzz::Digest* digest) {
    ImageBuffer buffer;
    if (options & qvfuzz::kCtxImage)
        buffer.Make(size.width, size.height, options);
    while (!in->empty()) {
        if (options & qvfuzz::kCtxSettings)
            ExchangeSettings(context, in, digest);
        std::vector<uint8_t> frame = in->Frame();
        if (options & qvfuzz::kCtxAttributes)
            CheckAttributes(context, frame, digest);
        int result = DecompressFrame(context, frame.data(), static_cast<unsigned>(frame.size()),
                                     (options & qvfuzz::kCtxImage) ? &buffer.image : nullptr);
        Require(IsDocumentedResult(result), "decode: undocumented result");
        if (result == 0 && (options & qvfuzz::kCtxAlpha))
            DecompressSetAlpha(context, context);
        if (options & qvfuzz::kCtxImage)
            buffer.CheckUntouched();
        if (digest != nullptr) {
            digest->Add(result);
            if (result == 0)
                AddCurrentPicture(digest, context, size);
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

void CloseKept(KeptContext* kept) {
    kept->allocator.Restore();
    DecompressClose(kept->context);
    Require(kept->allocator.live_blocks() == 0, "blocks left allocated after close");
    Require(kept->allocator.bad_deletes() == 0, "a block was released twice or never allocated");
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

// The input on a context opened for it alone, closed afterwards.
uint64_t DecodeOnFreshContext(const uint8_t* data, size_t size) {
    qvfuzz::ByteSource in(data, size);
    const qvfuzz::PictureSize picture = qvfuzz::ReadPictureSize(&in);
    const uint8_t options = in.Byte();
    qvfuzz::Digest digest;
    qvfuzz::CheckpointAllocator allocator;
    void* context = DecompressOpen(picture.width, picture.height, allocator.get());
    if (context != nullptr) {
        DecodeAll(context, picture, options, &in, &digest);
        DecompressClose(context);
    }
    Require(allocator.live_blocks() == 0, "blocks left allocated after close");
    Require(allocator.bad_deletes() == 0, "a block was released twice or never allocated");
    return digest.value();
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
    if (kept == nullptr)
        return 0;
    const bool checking = qvfuzz::CheckingReset();
    qvfuzz::Digest digest;
    const unsigned long requests = kept->allocator.requests();
    DecodeAll(kept->context, picture, options, &in, checking ? &digest : nullptr);
    Require(kept->allocator.requests() == requests, "memory requested after the open");
    Require(kept->allocator.bad_deletes() == 0, "a block was released twice or never allocated");
    kept->allocator.Restore();
    if (checking)
        Require(DecodeOnFreshContext(data, size) == digest.value(),
                "the kept context decodes differently from a fresh one");
    return 0;
}
