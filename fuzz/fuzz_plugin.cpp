// Drives the plug-in the way a host might, through RegisterComponents, the
// component and instance tables and the host records only: decodes with
// and without pixels and prefix byte, size and key-frame queries, and blits
// at positions and counts from the input, inside and outside the picture.
// Beyond the sanitizers it checks the results a host relies on, that
// refused requests write nothing, that spans and single pixels agree, and
// that destroying everything returns every block.
//
// One component and one instance are kept across inputs and put back,
// between inputs, to the bytes they had just after they were made
// (CheckpointAllocator); the instance is destroyed at the end of every
// input that allocated or released a block first, so that each input still
// shows every block returned. An instance the input has remade is that
// checkpoint too (see Session). With QV_FUZZ_CHECK_RESET=1 every input also
// runs on a fresh component and instance, which makes its instances anew,
// and both runs must give the same digest of results and pixels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/FuzzFraming.h"
#include "fuzz/FuzzLimits.h"
#include "fuzz/PluginWorld.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_plugin: %s\n", what);
        std::abort();
    }
}

constexpr uint32_t kFill32 = 0x5a5a5a5au;
constexpr uint16_t kFill16 = 0x5a5a;
constexpr int32_t kMaxHostCount = 4096;

// A destination of exactly `count` pixels (none for a count below 1), filled
// so that writes show (every fill is one byte repeated). new[0] gives a
// distinct block the sanitizer guards.
template <typename Pixel>
std::unique_ptr<Pixel[]> Destination(int32_t count, Pixel fill) {
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    std::unique_ptr<Pixel[]> dest(new Pixel[n]);
    std::memset(dest.get(), fill & 0xff, n * sizeof(Pixel));
    return dest;
}

template <typename Pixel>
bool Untouched(const Pixel* dest, int32_t count, Pixel fill) {
    for (int32_t i = 0; i < count; ++i)
        if (dest[i] != fill)
            return false;
    return true;
}

// Runs the host calls of an input on one instance of the world. With a
// checkpointed instance, a request to make the instance again destroys it
// and then restores the checkpoint instead of making a new one: making an
// instance reads nothing but the component, which is checked to be as it
// was at the checkpoint, so what it would make is the checkpointed instance
// (at other addresses), and the restore costs a copy instead of an open.
class Session {
public:
    Session(qvfuzz::PluginWorld* world, IVideoDecompressorInstance* instance,
            IVideoDecompressorInstance* checkpointed, qvfuzz::Digest* digest)
        : world_(world), instance_(instance), checkpointed_(checkpointed), digest_(digest) {}

    IVideoDecompressorInstance* instance() const { return instance_; }
    // The input asked for a decode of a picture above the fuzzing limit,
    // and the session stopped before it.
    bool refused() const { return refused_; }

    void Run(qvfuzz::ByteSource* in) {
        while (!in->empty() && !refused_) {
            switch (in->Byte() % qvfuzz::kPluginOpCount) {
            case qvfuzz::kOpDecode:
                Decode(in);
                break;
            case qvfuzz::kOpDimensions:
                Dimensions(in);
                break;
            case qvfuzz::kOpKeyFrame:
                KeyFrame(in);
                break;
            case qvfuzz::kOpBlit32:
                Blit32(in);
                break;
            case qvfuzz::kOpBlit32Single:
                Blit32Single(in);
                break;
            case qvfuzz::kOpBlit16:
                Blit16(in);
                break;
            case qvfuzz::kOpBlit16Single:
                Blit16Single(in);
                break;
            case qvfuzz::kOpSubTypeAndFlush:
                SubTypeAndFlush(in);
                break;
            case qvfuzz::kOpRecreate:
                Recreate();
                break;
            }
        }
    }

private:
    const IVideoDecompressorInstanceFunctions* table() const { return instance_->functions; }

    uint32_t AskDimensions(std::vector<uint8_t>& bytes, bool embedded, uint32_t* w, uint32_t* h) {
        IVideoDecompressDataStruct record{};
        record.data = bytes.data();
        record.data_size = static_cast<uint32_t>(bytes.size());
        record.embedded = embedded;
        record.height_ptr = h;
        record.width_ptr = w;
        int result = table()->GetFrameDimensions(instance_, &record);
        Require(result == 0 || result == 1, "GetFrameDimensions: result not 0 or 1");
        Require(record.data == bytes.data() && record.data_size == bytes.size(),
                "GetFrameDimensions moved the record's data");
        Require(result == 0 || !embedded, "GetFrameDimensions accepted an embedded frame");
        Record(result);
        Record(static_cast<int64_t>(*w) << 32 | *h);
        return static_cast<uint32_t>(result);
    }

    void Decode(qvfuzz::ByteSource* in) {
        const uint8_t options = in->Byte();
        const int32_t deblocking = in->Byte();
        std::vector<uint8_t> bytes = in->Frame();
        const bool embedded = options & qvfuzz::kDecEmbedded;
        uint32_t width = known_width_, height = known_height_;
        if (options & qvfuzz::kDecAskFirst)
            AskDimensions(bytes, embedded, &width, &height);
        // A buffer larger than the fuzzing limit allows can only be asked for
        // by a frame of a size no decoder opens for, which never hands it to
        // a decoder: such a frame is decoded without one (setting up and
        // releasing tens of megabytes for each made whole inputs slow).
        std::unique_ptr<uint8_t[]> pixels;
        const size_t pixel_bytes = static_cast<size_t>(width) * height * 4;
        const bool with_pixels =
            (options & qvfuzz::kDecPixels) && pixel_bytes <= 4 * qvfuzz::kMaxFuzzArea;
        if (OverLimit(bytes, embedded)) {
            refused_ = true;
            return;
        }
        if (with_pixels) {
            pixels.reset(new uint8_t[pixel_bytes]);
            std::memset(pixels.get(), kFill32 & 0xff, pixel_bytes);
        }

        bool flag = true;
        IVideoDecompressDataStruct record{};
        record.data = bytes.data();
        record.data_size = static_cast<uint32_t>(bytes.size());
        record.embedded = embedded;
        record.deblocking = deblocking;
        record.row_bytes = static_cast<int32_t>(4 * width);
        record.height_ptr = &height;
        record.width_ptr = &width;
        record.flag_ptr = &flag;
        record.pixels = with_pixels ? pixels.get() : nullptr;
        const int result = table()->DecompressFrame(instance_, &record);
        Require(result == 0 || result == 1, "DecompressFrame: result not 0 or 1");

        const bool prefix_refused = !embedded && (bytes.empty() || bytes[0] < 0x10);
        if (prefix_refused) {
            Require(result == 0, "DecompressFrame accepted a refused prefix");
            Require(flag && record.data == bytes.data() && record.data_size == bytes.size(),
                    "DecompressFrame touched a record whose prefix it refused");
        } else {
            Require(!flag, "DecompressFrame left the host flag set");
            const size_t skipped = embedded ? 0 : 1;
            Require(
                record.data == bytes.data() + skipped && record.data_size == bytes.size() - skipped,
                "DecompressFrame moved the data by other than the prefix");
        }
        picture_ = result == 1;
        Record(result);
        Record(static_cast<int64_t>(width) << 32 | height);
        if (with_pixels && digest_ != nullptr)
            digest_->Add(pixels.get(), pixel_bytes);
        if (picture_) {
            known_width_ = width;
            known_height_ = height;
            if (with_pixels)
                CompareWithBlit(pixels.get(), in->Byte());
        }
    }

    // The BGRA buffer written by the decode holds what BlitTo32 gives for
    // the same row.
    void CompareWithBlit(const uint8_t* pixels, uint8_t pick) {
        if (known_width_ == 0 || known_height_ == 0)
            return;
        const int32_t y = static_cast<int32_t>(pick % known_height_);
        std::vector<uint32_t> row(known_width_);
        IVideoBlitTo32Struct record{0, y, static_cast<int32_t>(known_width_), row.data()};
        Require(table()->BlitTo32(instance_, &record) == 1, "BlitTo32 refused a whole row");
        Require(std::memcmp(row.data(), pixels + static_cast<size_t>(y) * known_width_ * 4,
                            known_width_ * 4) == 0,
                "decoded BGRA row differs from the blitted row");
    }

    void Dimensions(qvfuzz::ByteSource* in) {
        const uint8_t options = in->Byte();
        std::vector<uint8_t> bytes = in->Frame();
        uint32_t width = 0, height = 0;
        AskDimensions(bytes, options & qvfuzz::kDecEmbedded, &width, &height);
    }

    void KeyFrame(qvfuzz::ByteSource* in) {
        std::vector<uint8_t> bytes = in->Frame();
        const int result =
            table()->EmbeddedIsKeyFrame(instance_, bytes.data(), bytes.size(), in->Byte() & 1);
        Require(result == 0 || result == 1, "EmbeddedIsKeyFrame: result not 0 or 1");
        Record(result);
    }

    // A position: reduced into the picture the host last decoded, or the
    // input's signed values as they stand.
    struct Position {
        int32_t x, y, count;
        bool inside;
    };
    Position ReadPosition(qvfuzz::ByteSource* in, bool with_count) {
        const bool in_range = (in->Byte() & qvfuzz::kBlitInRange) && picture_ && known_width_ > 0 &&
                              known_height_ > 0;
        const uint16_t x = in->U16(), y = in->U16();
        const uint16_t count = with_count ? in->U16() : 1;
        if (in_range) {
            const int32_t px = static_cast<int32_t>(x % known_width_);
            const int32_t n =
                1 + static_cast<int32_t>(count % (known_width_ - static_cast<uint32_t>(px)));
            return {px, static_cast<int32_t>(y % known_height_), n, true};
        }
        int32_t n = static_cast<int16_t>(count);
        if (n > kMaxHostCount)
            n = kMaxHostCount;
        return {static_cast<int16_t>(x), static_cast<int16_t>(y), n, false};
    }

    // A blit succeeds for a request inside the current picture, and one it
    // refuses writes nothing.
    template <typename Pixel>
    void CheckBlit(int result, const Position& p, const Pixel* dest, Pixel fill) {
        Require(result == 0 || result == 1, "blit: result not 0 or 1");
        Require(!p.inside || result == 1, "blit refused a request inside the picture");
        Require(result == 1 || Untouched(dest, p.count, fill), "refused blit wrote pixels");
        Record(result);
        if (digest_ != nullptr && p.count > 0)
            digest_->Add(dest, sizeof(Pixel) * static_cast<size_t>(p.count));
    }

    void Blit32(qvfuzz::ByteSource* in) {
        const Position p = ReadPosition(in, true);
        auto dest = Destination<uint32_t>(p.count, kFill32);
        IVideoBlitTo32Struct record{p.x, p.y, p.count, dest.get()};
        const int result = table()->BlitTo32(instance_, &record);
        CheckBlit(result, p, dest.get(), kFill32);
        if (result == 1 && p.inside) {
            const int32_t last = p.count - 1;
            uint32_t single = kFill32;
            IVideoBlitTo32SingleStruct one{p.x + last, p.y, &single};
            Require(table()->BlitTo32Single(instance_, &one) == 1 && single == dest[last],
                    "32-bit span and single pixel differ");
        }
    }

    void Blit32Single(qvfuzz::ByteSource* in) {
        const Position p = ReadPosition(in, false);
        auto dest = Destination<uint32_t>(1, kFill32);
        IVideoBlitTo32SingleStruct record{p.x, p.y, dest.get()};
        CheckBlit(table()->BlitTo32Single(instance_, &record), Position{p.x, p.y, 1, p.inside},
                  dest.get(), kFill32);
    }

    void Blit16(qvfuzz::ByteSource* in) {
        const Position p = ReadPosition(in, true);
        const int32_t format = in->Byte() % 8;
        auto dest = Destination<uint16_t>(p.count, kFill16);
        IVideoBlitTo16Struct record{p.x, p.y, p.count, dest.get(), format};
        const int result = table()->BlitTo16(instance_, &record);
        CheckBlit(result, p, dest.get(), kFill16);
        if (result == 1 && p.inside) {
            uint16_t single = kFill16;
            IVideoBlitTo16SingleStruct one{p.x, p.y, &single, format};
            Require(table()->BlitTo16Single(instance_, &one) == 1 && single == dest[0],
                    "16-bit span and single pixel differ");
        }
    }

    void Blit16Single(qvfuzz::ByteSource* in) {
        const Position p = ReadPosition(in, false);
        const int32_t format = in->Byte() % 8;
        auto dest = Destination<uint16_t>(1, kFill16);
        IVideoBlitTo16SingleStruct record{p.x, p.y, dest.get(), format};
        CheckBlit(table()->BlitTo16Single(instance_, &record), Position{p.x, p.y, 1, p.inside},
                  dest.get(), kFill16);
    }

    void SubTypeAndFlush(qvfuzz::ByteSource* in) {
        const unsigned long index = in->Byte() % 3;
        Require(table()->CodecSubType(instance_, index) == (index == 0 ? 2 : -1),
                "CodecSubType: wrong answer");
        Require(table()->FlushAfterSeek(instance_) == 0, "FlushAfterSeek: not 0");
    }

    void Recreate() {
        if (remakes_ == qvfuzz::kMaxRemakes)
            return;
        ++remakes_;
        picture_ = false;
        if (checkpointed_ != nullptr) {
            RemakeFromCheckpoint();
            return;
        }
        world_->DeleteInstance(instance_);
        instance_ = world_->NewInstance();
        Require(instance_ != nullptr, "CreateDecompressor failed");
        known_width_ = known_height_ = 0;
    }

    void RemakeFromCheckpoint() {
        Require(world_->ComponentAsCheckpointed(), "the component changed since the checkpoint");
        world_->DeleteInstance(instance_);
        const char* left = world_->LeftOver();
        Require(left == nullptr, left);
        world_->allocator.Restore();
        instance_ = checkpointed_;
        known_width_ = known_height_ = 0;
    }

    // A decode that would open a decoder above the fuzzing limit: the frame
    // announces such a size and gets past the prefix check.
    static bool OverLimit(const std::vector<uint8_t>& bytes, bool embedded) {
        const size_t skip = embedded ? 0 : 1;
        if (bytes.size() <= skip || (!embedded && bytes[0] < 0x10))
            return false;
        return qvfuzz::AnnouncesOverLimit(bytes.data() + skip, bytes.size() - skip);
    }

    void Record(int64_t value) {
        if (digest_ != nullptr)
            digest_->Add(value);
    }

    qvfuzz::PluginWorld* world_;
    IVideoDecompressorInstance* instance_;
    IVideoDecompressorInstance* const checkpointed_;  // null: instances are made
    qvfuzz::Digest* digest_;
    bool refused_ = false;
    unsigned remakes_ = 0;
    bool picture_ = false;  // the last decode succeeded: its sizes are exact
    uint32_t known_width_ = 0;
    uint32_t known_height_ = 0;
};

// The component and instance kept across inputs, checkpointed right after
// they were made.
struct KeptPlugin {
    qvfuzz::PluginWorld world;
    IVideoDecompressorInstance* instance = nullptr;
};

KeptPlugin* MakeKeptPlugin() {
    auto* kept = new KeptPlugin;
    Require(kept->world.StartComponent(), "could not create a component");
    kept->instance = kept->world.NewInstance();
    Require(kept->instance != nullptr, "could not create an instance");
    kept->world.allocator.Checkpoint();
    return kept;
}

// The input on a component and an instance made for it alone, both released
// afterwards: the reference the kept ones are compared with.
uint64_t RunOnFreshPlugin(const uint8_t* data, size_t size) {
    qvfuzz::ByteSource in(data, size);
    qvfuzz::Digest digest;
    auto world = std::make_unique<qvfuzz::PluginWorld>();
    Require(world->StartComponent(), "could not create a component");
    Session session(world.get(), world->NewInstance(), nullptr, &digest);
    Require(session.instance() != nullptr, "could not create an instance");
    session.Run(&in);
    world->DeleteInstance(session.instance());
    world->host.ReleaseComponent();
    Require(world->host.released_calls() == 1, "owner not told once of the release");
    Require(world->allocator.live_blocks() == 0, "blocks left allocated after the last release");
    Require(world->allocator.bad_deletes() == 0, "a block was released twice or never allocated");
    return digest.value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input makes no call. The fuzzer runs one before it counts
    // coverage; leaving it out lets the first counted input make the kept
    // plug-in, so that making a component and an instance counts as reached
    // although the kept instance is never made again.
    if (size == 0)
        return 0;
    static KeptPlugin* const kept = MakeKeptPlugin();
    const bool checking = qvfuzz::CheckingReset();
    qvfuzz::ByteSource in(data, size);
    qvfuzz::Digest digest;
    Session session(&kept->world, kept->instance, kept->instance, checking ? &digest : nullptr);
    session.Run(&in);
    // Destroying the instance shows whether the input left a block behind;
    // an input that allocated and released nothing cannot have.
    qvfuzz::CheckpointAllocator& allocator = kept->world.allocator;
    if (!allocator.untouched()) {
        kept->world.DeleteInstance(session.instance());
        const char* left = kept->world.LeftOver();
        Require(left == nullptr, left);
    }
    allocator.Restore();
    if (session.refused())
        return -1;  // not kept in the corpus
    if (checking)
        Require(RunOnFreshPlugin(data, size) == digest.value(),
                "the kept instance runs differently from a fresh one");
    return 0;
}
