// Host call sequences on one or two instances of one component: the input
// gives a few frames and then the calls, in any order a host might make
// them: decodes with and without pixels or prefix byte (the same frames
// embedded and prefixed, across size changes), records with null
// out-pointers and row pitches around 4 x width, size and key-frame
// queries of the current, the previous or the next frame, every blit kind
// inside and outside the picture, flushes with seeks, destroying and making
// instances with frames pending, allocation failures at chosen points.
//
// Each instance is checked against a reference course: a second instance of
// a component of its own that gets the same decodes and nothing else (no
// queries, no flushes, no neighbour), made fresh wherever the sequence makes
// a fresh start. Decodes and blits must give the same results and pixels as
// the reference; queries must give what the frame's header says. A record
// variant that must be refused (pixels with a null size pointer or a pitch
// below 4 x width) must return 0 and write no pixel nor size, and is made on
// the reference course as well; any other variant must decode as the plain
// record does on the reference course, its rows `row_bytes` apart. After an
// allocation failure an instance is held only to the results a host may see
// (and refused calls must write nothing) until its next decode: that decode
// finds no decoder, or a fresh one, so from it on the instance must decode as
// a fresh instance given the same decodes would. (A successful frame can
// still show what an earlier, failed frame wrote: a block whose coefficients
// run past the end of the scan keeps the samples it had, so the new course
// must start at the first decode, not the first success.) At the end every
// instance is destroyed and every block must be back.
//
// As in fuzz_plugin, the component and the instances are kept across inputs
// and restored from a checkpoint; QV_FUZZ_CHECK_RESET=1 compares every input
// with a run on fresh ones.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "decoder/PictureHeader.h"
#include "fuzz/FuzzFraming.h"
#include "fuzz/FuzzLimits.h"
#include "fuzz/PluginWorld.h"

namespace {

void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_host_calls: %s\n", what);
        std::abort();
    }
}

constexpr uint8_t kFill = 0x5a;
constexpr uint32_t kUnset = 0xdeadbeefu;
constexpr int32_t kMaxHostCount = 4096;
constexpr int kSlots = 2;
constexpr unsigned kMaxArmedAllocation = 48;

using Bytes = std::vector<uint8_t>;

// A host with one component, and the instances of the slots.
struct World : qvfuzz::PluginWorld {
    IVideoDecompressorInstance* instances[kSlots] = {};

    void Start() {
        Require(StartComponent(), "could not create a component");
        for (auto& instance : instances) {
            instance = NewInstance();
            Require(instance != nullptr, "could not create an instance");
        }
    }
    // Destroys the given instances and checks that only the component's
    // blocks are left.
    void DestroyAndCheck(IVideoDecompressorInstance* const* live, int count) {
        for (int i = 0; i < count; ++i)
            if (live[i] != nullptr)
                DeleteInstance(live[i]);
        const char* left = LeftOver();
        Require(left == nullptr, left);
    }
};

const IVideoDecompressorInstanceFunctions* Table(IVideoDecompressorInstance* instance) {
    return instance->functions;
}

// The decode record of a host, with its own copy of the frame and its own
// pixel buffer, so that two instances can be given equal records.
struct DecodeCall {
    Bytes bytes;
    Bytes pixels;
    uint32_t width = 0, height = 0;
    bool flag = true;
    IVideoDecompressDataStruct record{};

    static constexpr int64_t kPlainPitch = INT64_MAX;  // 4 x w

    // The record's row_bytes is `pitch`; a pitch below 4 x w gets a buffer of
    // 4 x w bytes per row, which nothing may write.
    DecodeCall(const Bytes& frame, bool embedded, int32_t deblocking, uint32_t w, uint32_t h,
               bool with_pixels, int64_t pitch = kPlainPitch)
        : bytes(frame), width(w), height(h) {
        const int64_t plain = 4 * static_cast<int64_t>(w);
        const int64_t row = pitch == kPlainPitch ? plain : pitch;
        if (with_pixels)
            pixels.assign(static_cast<size_t>(row > plain ? row : plain) * h, kFill);
        record.data = bytes.data();
        record.data_size = static_cast<uint32_t>(bytes.size());
        record.embedded = embedded;
        record.deblocking = deblocking;
        record.row_bytes = static_cast<int32_t>(row);
        record.height_ptr = &height;
        record.width_ptr = &width;
        record.flag_ptr = &flag;
        record.pixels = with_pixels ? pixels.data() : nullptr;
    }
    int Run(IVideoDecompressorInstance* instance) {
        return Table(instance)->DecompressFrame(instance, &record);
    }
    bool SameOutcome(const DecodeCall& other) const {
        return width == other.width && height == other.height && flag == other.flag &&
               pixels == other.pixels && record.data_size == other.record.data_size;
    }
};

// What a host may see of any decode: 0 or 1, a refused prefix leaves the
// record alone, any other call clears the flag and skips just the prefix.
void CheckDecodeRecord(const DecodeCall& call, int result, size_t size, bool flag_asked = true) {
    Require(result == 0 || result == 1, "DecompressFrame: result not 0 or 1");
    const bool embedded = call.record.embedded;
    if (!embedded && (size == 0 || call.bytes[0] < 0x10)) {
        Require(result == 0 && call.flag && call.record.data == call.bytes.data() &&
                    call.record.data_size == size,
                "DecompressFrame touched a record whose prefix it refused");
        return;
    }
    const size_t skipped = embedded ? 0 : 1;
    Require(call.flag != flag_asked, "DecompressFrame left the host flag set, or set a null one");
    Require(
        call.record.data == call.bytes.data() + skipped && call.record.data_size == size - skipped,
        "DecompressFrame moved the data by other than the prefix");
}

// One host instance and the course it is compared with.
struct Slot {
    IVideoDecompressorInstance* real = nullptr;
    IVideoDecompressorInstance* reference = nullptr;  // null: compared from the next decode
    size_t position = 0;                              // the next frame to decode
    uint32_t width = 0, height = 0;                   // the size the host knows
    // Blits are compared with the reference while both are surely in the
    // same state: not after a failure (the reference then has a decoder the
    // instance may lack), until a decode succeeds on both.
    bool in_step = true;
    // Queries are held to the frame's header only while the instance surely
    // has a decoder: not after a failure or a frame of a size no decoder
    // opens for, until a decode succeeds again.
    bool surely_open = true;
};

class Sequence {
public:
    Sequence(World* real, World* reference, qvfuzz::Digest* digest)
        : real_(real), reference_(reference), digest_(digest) {
        for (int i = 0; i < kSlots; ++i) {
            slots_[i].real = real->instances[i];
            slots_[i].reference = reference->instances[i];
        }
    }

    bool refused() const { return refused_; }

    void Run(qvfuzz::ByteSource* in) {
        ReadFrames(in);
        while (!in->empty() && !refused_) {
            const uint8_t op = in->Byte();
            Slot& slot = slots_[op >> 7];
            Call(static_cast<qvfuzz::HostOp>((op & 0x7f) % qvfuzz::kHostOpCount), &slot, in);
        }
    }

    // Destroys what the sequence left and checks that every block came
    // back. A world that allocated and released nothing cannot have lost a
    // block, and keeps its instances for the restore. The reference world
    // runs the same code without failures; a kept one is only restored.
    void Finish(bool with_reference) {
        IVideoDecompressorInstance *real[kSlots], *reference[kSlots];
        for (int i = 0; i < kSlots; ++i) {
            real[i] = slots_[i].real;
            reference[i] = slots_[i].reference;
            slots_[i] = Slot{};
        }
        if (!real_->allocator.untouched())
            real_->DestroyAndCheck(real, kSlots);
        if (with_reference && !reference_->allocator.untouched())
            reference_->DestroyAndCheck(reference, kSlots);
    }

private:
    void ReadFrames(qvfuzz::ByteSource* in) {
        const unsigned count = 1 + in->Byte() % qvfuzz::kHostMaxFrames;
        for (unsigned i = 0; i < count; ++i)
            frames_.push_back(in->Frame());
    }

    void Call(qvfuzz::HostOp op, Slot* slot, qvfuzz::ByteSource* in) {
        switch (op) {
        case qvfuzz::kHostDecode:
            return Decode(slot, in);
        case qvfuzz::kHostDimensions:
            return Dimensions(slot, in);
        case qvfuzz::kHostKeyFrame:
            return KeyFrame(slot, in);
        case qvfuzz::kHostBlit32:
        case qvfuzz::kHostBlit32Single:
        case qvfuzz::kHostBlit16:
        case qvfuzz::kHostBlit16Single:
            return Blit(op, slot, in);
        case qvfuzz::kHostFlushAndSeek:
            return FlushAndSeek(slot, in);
        case qvfuzz::kHostDestroy:
            return Destroy(slot);
        case qvfuzz::kHostCreate:
            return Create(slot);
        case qvfuzz::kHostFailAllocation:
            return real_->allocator.FailAt(1 + in->Byte() % kMaxArmedAllocation);
        case qvfuzz::kHostDecodeVariant:
            return DecodeVariant(slot, in);
        case qvfuzz::kHostOpCount:
            break;
        }
    }

    void Record(int64_t value) {
        if (digest_ != nullptr)
            digest_->Add(value);
    }
    void Record(const void* bytes, size_t size) {
        if (digest_ != nullptr)
            digest_->Add(bytes, size);
    }

    // A frame as the host hands it over: after a prefix byte, good or bad,
    // unless it is embedded.
    Bytes HostFrame(const Bytes& frame, uint8_t options) const {
        if (options & qvfuzz::kDecEmbedded)
            return frame;
        Bytes bytes(1, (options & qvfuzz::kHostBadPrefix) ? options >> 4 : 0x10 | options >> 4);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    }

    const Bytes& FrameAt(size_t index) const { return frames_[index % frames_.size()]; }

    const Bytes& QueriedFrame(const Slot& slot, uint8_t which) const {
        const size_t n = frames_.size();
        switch (which % 3) {
        case qvfuzz::kHostCurrentFrame:
            return FrameAt(slot.position + n - 1);
        case qvfuzz::kHostPreviousFrame:
            return FrameAt(slot.position + 2 * n - 2);
        default:
            return FrameAt(slot.position);
        }
    }

    // The next frame as the host hands it over, its size asked first when
    // the options say so; false when the input is refused (a frame announcing
    // more than the fuzzers decode).
    bool NextFrame(Slot* slot, uint8_t options, Bytes* bytes) {
        *bytes = HostFrame(FrameAt(slot->position++), options);
        const bool embedded = options & qvfuzz::kDecEmbedded;
        const size_t skip = embedded ? 0 : 1;
        if (bytes->size() > skip && (embedded || (*bytes)[0] >= 0x10) &&
            qvfuzz::AnnouncesOverLimit(bytes->data() + skip, bytes->size() - skip)) {
            refused_ = true;
            return false;
        }
        if (options & qvfuzz::kDecAskFirst)
            AskDimensions(slot, *bytes, embedded);
        return true;
    }

    static bool WithPixels(const Slot& slot, uint8_t options) {
        return (options & qvfuzz::kDecPixels) &&
               static_cast<uint64_t>(slot.width) * slot.height <= qvfuzz::kMaxFuzzArea;
    }

    void RecordDecode(const DecodeCall& call, int result) {
        Record(result);
        Record(static_cast<int64_t>(call.width) << 32 | call.height);
        Record(call.pixels.data(), call.pixels.size());
    }

    // What a decode leaves for the next calls: the course the slot is on, and
    // the size the host now knows.
    void AfterDecode(Slot* slot, const DecodeCall& call, int result, const Bytes& bytes) {
        if (result == 1)
            slot->in_step = slot->surely_open = true;
        else if (AnnouncesUnopenable(bytes, call.record.embedded))
            slot->surely_open = false;
        slot->width = call.width;
        slot->height = call.height;
    }

    void Decode(Slot* slot, qvfuzz::ByteSource* in) {
        const uint8_t options = in->Byte();
        const int32_t deblocking = in->Byte();
        Bytes bytes;
        if (slot->real == nullptr || !NextFrame(slot, options, &bytes))
            return;
        const bool embedded = options & qvfuzz::kDecEmbedded;
        DecodeCall call(bytes, embedded, deblocking, slot->width, slot->height,
                        WithPixels(*slot, options));
        const unsigned long failures = real_->allocator.failures();
        const int result = call.Run(slot->real);
        CheckDecodeRecord(call, result, bytes.size());
        RecordDecode(call, result);
        if (real_->allocator.failures() != failures)
            Forget(slot);
        else
            Compare(slot, call, result);
        AfterDecode(slot, call, result, bytes);
    }

    static int64_t VariantPitch(uint8_t variant, uint32_t width) {
        const int64_t plain = 4 * static_cast<int64_t>(width);
        const int64_t pitches[qvfuzz::kVariantPitchCount] = {
            plain, plain + 1, plain + 16, plain - 1, 0, -plain, -1, INT32_MIN,
        };
        return pitches[(variant >> qvfuzz::kVariantPitchShift) % qvfuzz::kVariantPitchCount];
    }

    // A decode with null out-pointers and a chosen row pitch. With pixels, a
    // null size pointer or a pitch below 4 x width must be refused: 0, and
    // no pixel or size written; the reference course makes the same call
    // (a refusal may still open a decoder where the instance held none, as
    // any decode does). Otherwise the frame must decode as the plain record
    // decodes it on the reference course: the same result, the same rows at
    // the record's pitch with the bytes after each row untouched, the sizes
    // and the flag stored where the record asks for them.
    void DecodeVariant(Slot* slot, qvfuzz::ByteSource* in) {
        const uint8_t options = in->Byte();
        const uint8_t variant = in->Byte();
        Bytes bytes;
        if (slot->real == nullptr || !NextFrame(slot, options, &bytes))
            return;
        const bool embedded = options & qvfuzz::kDecEmbedded;
        // A picture of no pixels gets no buffer, as the plain record's would be
        // empty and so have no address; the pitch's buffer would have one.
        const bool with_pixels =
            WithPixels(*slot, options) && static_cast<uint64_t>(slot->width) * slot->height > 0;
        const int64_t pitch = VariantPitch(variant, slot->width);
        DecodeCall call(bytes, embedded, 0, slot->width, slot->height, with_pixels, pitch);
        LeaveOutPointers(&call, variant);
        const uint32_t width = call.width, height = call.height;
        // (A buffer of no bytes may have no address: then there are no pixels.)
        const bool refusal =
            call.record.pixels != nullptr &&
            (call.record.height_ptr == nullptr || call.record.width_ptr == nullptr ||
             call.record.row_bytes < 4 * static_cast<int64_t>(width));
        const unsigned long failures = real_->allocator.failures();
        const int result = call.Run(slot->real);
        CheckDecodeRecord(call, result, bytes.size(), call.record.flag_ptr != nullptr);
        RecordDecode(call, result);
        if (refusal) {
            Require(result == 0, "DecompressFrame decoded through a record it must refuse");
            Require(call.pixels == Bytes(call.pixels.size(), kFill),
                    "DecompressFrame wrote pixels through a record it must refuse");
            Require(call.width == width && call.height == height,
                    "DecompressFrame changed the host's sizes in a record it must refuse");
        }
        if (real_->allocator.failures() != failures) {
            Forget(slot);
        } else if (refusal) {
            if (slot->reference != nullptr) {
                DecodeCall mirror(bytes, embedded, 0, width, height, with_pixels, pitch);
                LeaveOutPointers(&mirror, variant);
                Require(mirror.Run(slot->reference) == 0,
                        "a refused record decoded on the reference course");
            }
        } else {
            CompareVariant(slot, call, result, width, height);
        }
        AfterDecode(slot, call, result, bytes);
    }

    static void LeaveOutPointers(DecodeCall* call, uint8_t variant) {
        if (variant & qvfuzz::kVarNullFlag)
            call->record.flag_ptr = nullptr;
        if (variant & qvfuzz::kVarNullHeight)
            call->record.height_ptr = nullptr;
        if (variant & qvfuzz::kVarNullWidth)
            call->record.width_ptr = nullptr;
    }

    void CompareVariant(Slot* slot, const DecodeCall& call, int result, uint32_t width,
                        uint32_t height) {
        if (slot->reference == nullptr) {
            slot->reference = reference_->NewInstance();
            Require(slot->reference != nullptr, "reference instance not created");
        }
        DecodeCall plain(call.bytes, call.record.embedded, 0, width, height,
                         call.record.pixels != nullptr);
        Require(plain.Run(slot->reference) == result,
                "decode result of a record variant differs from the reference course");
        Require(call.record.data_size == plain.record.data_size &&
                    (call.record.flag_ptr == nullptr || call.flag == plain.flag) &&
                    (call.record.height_ptr == nullptr ? call.height == height
                                                       : call.height == plain.height) &&
                    (call.record.width_ptr == nullptr ? call.width == width
                                                      : call.width == plain.width),
                "record variant stored other sizes or flag than the reference course");
        if (call.record.pixels == nullptr)
            return;
        const size_t row = 4 * static_cast<size_t>(width);
        const size_t pitch = static_cast<size_t>(call.record.row_bytes);
        for (size_t y = 0; y < height; ++y) {
            const uint8_t* got = call.pixels.data() + y * pitch;
            Require(std::equal(got, got + row, plain.pixels.data() + y * row),
                    "row of a record variant differs from the reference course");
            for (size_t i = row; i < pitch; ++i)
                Require(got[i] == kFill, "record variant wrote past its row");
        }
    }

    // The same decode on the reference course; the first decode after a
    // failure starts a new one.
    void Compare(Slot* slot, const DecodeCall& call, int result) {
        if (slot->reference == nullptr) {
            slot->reference = reference_->NewInstance();
            Require(slot->reference != nullptr, "reference instance not created");
        }
        DecodeCall mirror(call.bytes, call.record.embedded, call.record.deblocking, slot->width,
                          slot->height, call.record.pixels != nullptr);
        Require(mirror.Run(slot->reference) == result,
                "decode result differs from the reference course");
        Require(mirror.SameOutcome(call), "decoded frame differs from the reference course");
    }

    static bool AnnouncesUnopenable(const Bytes& bytes, bool embedded) {
        const size_t skip = embedded ? 0 : 1;
        if (bytes.size() <= skip)
            return false;
        const qvfuzz::AnnouncedHeader header =
            qvfuzz::PeekHeader(bytes.data() + skip, bytes.size() - skip);
        const uint64_t max = kMaxPictureDimension;
        return header.valid && (header.width > max || header.height > max);
    }

    static bool QueriesChecked(const Slot& slot) {
        return slot.reference != nullptr && slot.surely_open;
    }

    void Forget(Slot* slot) {
        if (slot->reference != nullptr)
            reference_->DeleteInstance(slot->reference);
        slot->reference = nullptr;
        slot->in_step = slot->surely_open = false;
    }

    void AskDimensions(Slot* slot, const Bytes& bytes, bool embedded) {
        uint32_t width = kUnset, height = kUnset;
        IVideoDecompressDataStruct record{};
        Bytes copy = bytes;
        record.data = copy.data();
        record.data_size = static_cast<uint32_t>(copy.size());
        record.embedded = embedded;
        record.height_ptr = &height;
        record.width_ptr = &width;
        const int result = Table(slot->real)->GetFrameDimensions(slot->real, &record);
        Require(result == 0 || result == 1, "GetFrameDimensions: result not 0 or 1");
        Require(record.data == copy.data() && record.data_size == copy.size(),
                "GetFrameDimensions moved the record's data");
        Require(result == 1 || (width == kUnset && height == kUnset),
                "GetFrameDimensions stored sizes and returned 0");
        if (QueriesChecked(*slot))
            CheckDimensions(bytes, embedded, result, width, height);
        Record(result);
        Record(static_cast<int64_t>(width) << 32 | height);
        if (result == 1) {
            slot->width = width;
            slot->height = height;
        }
    }

    // What the header says: a frame with an accepted prefix gets its sizes,
    // or 0 x 0 when its header cannot be read.
    static void CheckDimensions(const Bytes& bytes, bool embedded, int result, uint32_t width,
                                uint32_t height) {
        const bool accepted = !embedded && !bytes.empty() && bytes[0] >= 0x10;
        Require(result == (accepted ? 1 : 0), "GetFrameDimensions: wrong result");
        if (!accepted)
            return;
        const qvfuzz::AnnouncedHeader header =
            qvfuzz::PeekHeader(bytes.data() + 1, bytes.size() - 1);
        Require(width == (header.valid ? header.width : 0) &&
                    height == (header.valid ? header.height : 0),
                "GetFrameDimensions: sizes differ from the header's");
    }

    void Dimensions(Slot* slot, qvfuzz::ByteSource* in) {
        const uint8_t which = in->Byte();
        const uint8_t options = in->Byte();
        if (slot->real == nullptr)
            return;
        AskDimensions(slot, HostFrame(QueriedFrame(*slot, which), options),
                      options & qvfuzz::kDecEmbedded);
    }

    void KeyFrame(Slot* slot, qvfuzz::ByteSource* in) {
        const uint8_t which = in->Byte();
        if (slot->real == nullptr)
            return;
        Bytes bytes = QueriedFrame(*slot, which);
        const int result =
            Table(slot->real)
                ->EmbeddedIsKeyFrame(slot->real, bytes.data(), bytes.size(), which & 8);
        Require(result == 0 || result == 1, "EmbeddedIsKeyFrame: result not 0 or 1");
        if (QueriesChecked(*slot)) {
            const qvfuzz::AnnouncedHeader header = qvfuzz::PeekHeader(bytes.data(), bytes.size());
            Require(
                result == ((!header.valid || header.type == static_cast<uint32_t>(kPictureIntra))
                               ? 1
                               : 0),
                "EmbeddedIsKeyFrame: differs from the header's picture type");
        }
        Record(result);
    }

    // A blit request: reduced into the size the host knows, or the input's
    // signed values as they stand.
    struct BlitRequest {
        qvfuzz::HostOp op;
        int32_t x, y, count, format;
    };

    BlitRequest ReadBlit(qvfuzz::HostOp op, const Slot& slot, qvfuzz::ByteSource* in) {
        const bool with_count = op == qvfuzz::kHostBlit32 || op == qvfuzz::kHostBlit16;
        const bool in_range =
            (in->Byte() & qvfuzz::kBlitInRange) && slot.width > 0 && slot.height > 0;
        const uint16_t x = in->U16(), y = in->U16();
        const uint16_t count = with_count ? in->U16() : 1;
        const bool with_format = op == qvfuzz::kHostBlit16 || op == qvfuzz::kHostBlit16Single;
        const int32_t format = with_format ? in->Byte() % 8 : 0;
        if (in_range) {
            const uint32_t px = x % slot.width;
            const int32_t n = 1 + static_cast<int32_t>(count % (slot.width - px));
            return {op, static_cast<int32_t>(px), static_cast<int32_t>(y % slot.height), n, format};
        }
        int32_t n = static_cast<int16_t>(count);
        return {op, static_cast<int16_t>(x), static_cast<int16_t>(y),
                n > kMaxHostCount ? kMaxHostCount : n, format};
    }

    // Runs the request on an instance into `dest` (pixels of the blit's size,
    // filled); the result.
    static int RunBlit(IVideoDecompressorInstance* instance, const BlitRequest& r, Bytes* dest) {
        const auto* t = Table(instance);
        void* p = dest->data();
        switch (r.op) {
        case qvfuzz::kHostBlit32: {
            IVideoBlitTo32Struct record{r.x, r.y, r.count, static_cast<uint32_t*>(p)};
            return t->BlitTo32(instance, &record);
        }
        case qvfuzz::kHostBlit32Single: {
            IVideoBlitTo32SingleStruct record{r.x, r.y, static_cast<uint32_t*>(p)};
            return t->BlitTo32Single(instance, &record);
        }
        case qvfuzz::kHostBlit16: {
            IVideoBlitTo16Struct record{r.x, r.y, r.count, static_cast<uint16_t*>(p), r.format};
            return t->BlitTo16(instance, &record);
        }
        default: {
            IVideoBlitTo16SingleStruct record{r.x, r.y, static_cast<uint16_t*>(p), r.format};
            return t->BlitTo16Single(instance, &record);
        }
        }
    }

    static Bytes BlitDestination(const BlitRequest& r) {
        const bool run = r.op == qvfuzz::kHostBlit32 || r.op == qvfuzz::kHostBlit16;
        const size_t pixel =
            (r.op == qvfuzz::kHostBlit32 || r.op == qvfuzz::kHostBlit32Single) ? 4 : 2;
        const size_t count = run ? (r.count > 0 ? static_cast<size_t>(r.count) : 0) : 1;
        return Bytes(count * pixel, kFill);
    }

    void Blit(qvfuzz::HostOp op, Slot* slot, qvfuzz::ByteSource* in) {
        const BlitRequest request = ReadBlit(op, *slot, in);
        if (slot->real == nullptr)
            return;
        Bytes dest = BlitDestination(request);
        const int result = RunBlit(slot->real, request, &dest);
        Require(result == 0 || result == 1, "blit: result not 0 or 1");
        Require(result == 1 || dest == BlitDestination(request), "refused blit wrote pixels");
        if (slot->reference != nullptr && slot->in_step) {
            Bytes expected = BlitDestination(request);
            Require(RunBlit(slot->reference, request, &expected) == result && expected == dest,
                    "blit differs from the reference course");
        }
        Record(result);
        Record(dest.data(), dest.size());
    }

    void FlushAndSeek(Slot* slot, qvfuzz::ByteSource* in) {
        const uint8_t to = in->Byte();
        if (slot->real == nullptr)
            return;
        Require(Table(slot->real)->FlushAfterSeek(slot->real) == 0, "FlushAfterSeek: not 0");
        slot->position = to % frames_.size();
    }

    void Destroy(Slot* slot) {
        if (slot->real != nullptr)
            real_->DeleteInstance(slot->real);
        Forget(slot);
        *slot = Slot{};
    }

    // A new instance starts a new course; one made while an allocation
    // failed (it may have no decoder) starts it at its first decode.
    void Create(Slot* slot) {
        Destroy(slot);
        const unsigned long failures = real_->allocator.failures();
        slot->real = real_->NewInstance();
        Record(slot->real != nullptr);
        if (slot->real == nullptr)
            return;
        if (real_->allocator.failures() != failures) {
            slot->in_step = slot->surely_open = false;
            return;
        }
        slot->reference = reference_->NewInstance();
        Require(slot->reference != nullptr, "reference instance not created");
    }

    World* real_;
    World* reference_;
    qvfuzz::Digest* digest_;
    std::vector<Bytes> frames_;
    Slot slots_[kSlots];
    bool refused_ = false;
};

// The worlds kept across inputs, checkpointed right after they were made.
struct KeptWorlds {
    World real;
    World reference;
};

KeptWorlds* MakeKeptWorlds() {
    auto* kept = new KeptWorlds;
    kept->real.Start();
    kept->reference.Start();
    kept->real.allocator.Checkpoint();
    kept->reference.allocator.Checkpoint();
    return kept;
}

// The input on worlds made for it alone, released afterwards.
uint64_t RunOnFreshWorlds(const uint8_t* data, size_t size) {
    qvfuzz::Digest digest;
    auto real = std::make_unique<World>();
    auto reference = std::make_unique<World>();
    real->Start();
    reference->Start();
    qvfuzz::ByteSource in(data, size);
    Sequence sequence(real.get(), reference.get(), &digest);
    sequence.Run(&in);
    sequence.Finish(true);
    for (World* world : {real.get(), reference.get()}) {
        world->host.ReleaseComponent();
        Require(world->host.released_calls() == 1, "owner not told once of the release");
        Require(world->allocator.live_blocks() == 0, "blocks left after the last release");
    }
    return digest.value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KeptWorlds* const kept = MakeKeptWorlds();
    const bool checking = qvfuzz::CheckingReset();
    qvfuzz::Digest digest;
    qvfuzz::ByteSource in(data, size);
    Sequence sequence(&kept->real, &kept->reference, checking ? &digest : nullptr);
    sequence.Run(&in);
    sequence.Finish(false);
    kept->real.allocator.Restore();
    kept->reference.allocator.Restore();
    if (sequence.refused())
        return -1;  // not kept in the corpus
    if (checking)
        Require(RunOnFreshWorlds(data, size) == digest.value(),
                "the kept instances run differently from fresh ones");
    return 0;
}
