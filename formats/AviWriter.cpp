// AVI output: one video stream of handler and compression QVH3, its frames
// as 00dc chunks in movi, and idx1 with their key-frame flags. The counts
// and sizes known only at the end are patched in on Close, so the sink must
// be able to go back (a file, not a pipe).
#include <cstring>
#include <vector>

#include "formats/ByteOrder.h"
#include "formats/ContainerWriter.h"

namespace qv {
namespace {

constexpr char kFourcc[] = "QVH3";
constexpr uint32_t kAvihHasIndex = 0x10;
constexpr uint32_t kIndexKeyFrame = 0x10;

// The sizes of the lists before movi's chunks.
constexpr size_t kAvihSize = 56;
constexpr size_t kStrhSize = 56;
constexpr size_t kStrfSize = 40;
constexpr size_t kStrlSize = 4 + 8 + kStrhSize + 8 + kStrfSize;
constexpr size_t kHdrlSize = 4 + 8 + kAvihSize + 8 + kStrlSize;
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kMoviAt = 12 + 8 + kHdrlSize;  // the movi LIST header
constexpr size_t kHeaderBytes = kMoviAt + 12;     // up to movi's first chunk

class Bytes {
public:
    void Tag(const char* fourcc) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(fourcc[i]));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint32_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void Zeros(size_t n) { bytes_.resize(bytes_.size() + n, 0); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

class AviWriter : public ContainerWriter {
public:
    bool Open(std::unique_ptr<ByteSink> sink, const VideoStreamInfo& info) override {
        sink_ = std::move(sink);
        info_ = info;
        if (!sink_->CanPatch())
            return Fail("AVI output needs a file it can go back in (its counts are written "
                        "last), not a pipe");
        if (info.rate == 0 || info.scale == 0)
            return Fail("frame rate " + std::to_string(info.rate) + "/" +
                        std::to_string(info.scale));
        Bytes header = Header(0, 0, 0);
        return sink_->Write(header.bytes().data(), header.size()) || Fail("cannot write");
    }

    bool WriteFrame(const uint8_t* data, size_t size, bool key) override {
        uint64_t chunk = 8 + size + (size & 1);
        // Room for this chunk, its index entry and the index's header.
        if (sink_->size() + chunk + 8 + index_.size() + 16 > kAviMaxFileSize)
            return Fail("AVI output stops at 1 GiB (larger AVI files need the OpenDML "
                        "extensions, which are not written): use Matroska (.mkv) instead");
        Bytes head;
        head.Tag("00dc");
        head.U32(static_cast<uint32_t>(size));
        uint64_t offset = sink_->size() - (kMoviAt + 8);  // from movi's type
        static const uint8_t kPad = 0;
        if (!sink_->Write(head.bytes().data(), head.size()) ||
            (size != 0 && !sink_->Write(data, size)) || ((size & 1) && !sink_->Write(&kPad, 1)))
            return Fail("cannot write");
        index_.Tag("00dc");
        index_.U32(key ? kIndexKeyFrame : 0);
        index_.U32(static_cast<uint32_t>(offset));
        index_.U32(static_cast<uint32_t>(size));
        largest_ = size > largest_ ? static_cast<uint32_t>(size) : largest_;
        ++frames_;
        return true;
    }

    bool Close() override {
        if (sink_ == nullptr)
            return error().empty();
        uint64_t movi_end = sink_->size();
        Bytes tail;
        tail.Tag("idx1");
        tail.U32(static_cast<uint32_t>(index_.size()));
        bool ok = sink_->Write(tail.bytes().data(), tail.size()) &&
                  sink_->Write(index_.bytes().data(), index_.size());
        uint64_t riff = sink_->size() - 8;
        Bytes header = Header(frames_, largest_, static_cast<uint32_t>(movi_end - kHeaderBytes));
        uint8_t riff_size[4];
        PutLe32(riff_size, static_cast<uint32_t>(riff));
        ok = ok && sink_->Patch(0, header.bytes().data(), header.size()) &&
             sink_->Patch(kRiffSizeAt, riff_size, 4);
        ok = sink_->Finish() && ok;
        sink_.reset();
        return ok || Fail("cannot write");
    }

private:
    // Everything up to movi's first chunk, `chunks` the bytes of movi's
    // chunks; the RIFF size is patched apart.
    Bytes Header(uint32_t frames, uint32_t largest, uint32_t chunks) const {
        Bytes b;
        b.Tag("RIFF");
        b.U32(0);
        b.Tag("AVI ");
        b.Tag("LIST");
        b.U32(static_cast<uint32_t>(kHdrlSize));
        b.Tag("hdrl");
        b.Tag("avih");
        b.U32(kAvihSize);
        uint64_t us = 1000000ull * info_.scale / info_.rate;
        b.U32(static_cast<uint32_t>(us));  // microseconds per frame
        b.U32(0);                          // max bytes per second
        b.U32(0);                          // padding granularity
        b.U32(kAvihHasIndex);
        b.U32(frames);
        b.U32(0);  // initial frames
        b.U32(1);  // streams
        b.U32(largest);
        b.U32(static_cast<uint32_t>(info_.width));
        b.U32(static_cast<uint32_t>(info_.height));
        b.Zeros(16);
        b.Tag("LIST");
        b.U32(static_cast<uint32_t>(kStrlSize));
        b.Tag("strl");
        b.Tag("strh");
        b.U32(kStrhSize);
        b.Tag("vids");
        b.Tag(kFourcc);
        b.U32(0);  // flags
        b.U32(0);  // priority, language
        b.U32(0);  // initial frames
        b.U32(info_.scale);
        b.U32(info_.rate);
        b.U32(0);  // start
        b.U32(frames);
        b.U32(largest);
        b.U32(0xffffffffu);  // quality: default
        b.U32(0);            // sample size: varies
        b.U16(0);
        b.U16(0);
        b.U16(static_cast<uint32_t>(info_.width));
        b.U16(static_cast<uint32_t>(info_.height));
        b.Tag("strf");
        b.U32(kStrfSize);
        b.U32(kStrfSize);
        b.U32(static_cast<uint32_t>(info_.width));
        b.U32(static_cast<uint32_t>(info_.height));
        b.U16(1);   // planes
        b.U16(12);  // bits per pixel of the decoded 4:2:0 picture
        b.Tag(kFourcc);
        b.U32(static_cast<uint32_t>(info_.width * info_.height * 3 / 2));
        b.Zeros(16);
        b.Tag("LIST");
        b.U32(4 + chunks);
        b.Tag("movi");
        return b;
    }

    std::unique_ptr<ByteSink> sink_;
    VideoStreamInfo info_;
    Bytes index_;
    uint32_t frames_ = 0;
    uint32_t largest_ = 0;
};

}  // namespace

std::unique_ptr<ContainerWriter> CreateAviWriter() { return std::make_unique<AviWriter>(); }

}  // namespace qv
