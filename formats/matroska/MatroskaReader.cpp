// Matroska and WebM input through libwebm's parser, which reads the EBML;
// this file keeps what the container readers report: tracks, and the frames
// of every block with their times and key-frame flags.
#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <cstring>
#include <map>

#include "formats/ByteOrder.h"
#include "formats/Container.h"

namespace qv {
namespace {

// The parser's reader over the file in memory.
class SpanReader : public webm::Reader {
public:
    SpanReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Copies what is left when less than the request remains, and reports the shortfall through
    // Result.
    webm::Status Read(std::size_t num_to_read, std::uint8_t* buffer,
                      std::uint64_t* num_actually_read) override {
        size_t n = Available(num_to_read);
        if (n != 0)
            std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        *num_actually_read = n;
        return Result(n, num_to_read);
    }
    webm::Status Skip(std::uint64_t num_to_skip, std::uint64_t* num_actually_skipped) override {
        size_t n = Available(num_to_skip);
        pos_ += n;
        *num_actually_skipped = n;
        return Result(n, num_to_skip);
    }
    std::uint64_t Position() const override { return pos_; }

private:
    // The subtraction cannot wrap, because pos_ only grows by amounts returned from here. The
    // comparison is made in 64 bits before narrowing to size_t.
    size_t Available(uint64_t wanted) const {
        uint64_t left = size_ - pos_;
        return static_cast<size_t>(wanted < left ? wanted : left);
    }
    // The equal case comes first, so a request for 0 bytes at the end still completes. With 4
    // bytes left, a request for 10 gives kOkPartial, and the next one gives kEndOfFile.
    static webm::Status Result(uint64_t got, uint64_t wanted) {
        if (got == wanted)
            return webm::Status(webm::Status::kOkCompleted);
        return webm::Status(got == 0 ? webm::Status::kEndOfFile : webm::Status::kOkPartial);
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The track of a V_MS/VFW/FOURCC codec takes its fourcc and size from the
// BITMAPINFOHEADER in its private data.
constexpr char kVfwCodec[] = "V_MS/VFW/FOURCC";
constexpr size_t kBitmapInfoSize = 40;

// Turns the parser's callbacks into tracks and frames in *out_. Track entries fill index_, a
// cluster sets the base time, and a block picks current_, block_time_ and block_key_, which
// OnFrame then applies to the frames inside that block. A callback that refuses stores its reason
// in error_ and returns a failing status, which ends the parse.
class Collector : public webm::Callback {
public:
    explicit Collector(Demuxed* out) : out_(out) {}

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override {
        const std::string& type = ebml.doc_type.value();
        if (type != "matroska" && type != "webm")
            return Refuse("EBML document of type '" + type + "', not Matroska");
        return Ok();
    }
    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        timecode_scale_ = info.timecode_scale.value();
        // A scale of 0 would put all blocks at time 0.
        if (timecode_scale_ == 0)
            return Refuse("timecode scale 0");
        return Ok();
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override {
        uint64_t number = entry.track_number.value();
        // The number is kept in 32 bits below, so a larger one is refused rather than cut.
        if (number == 0 || number > 0xffffffffu)
            return Refuse("track number " + std::to_string(number));
        // Blocks name their track by number alone, so two tracks with one number could not be told
        // apart.
        if (index_.count(number) != 0)
            return Refuse("track " + std::to_string(number) + " is described twice");
        if (out_->tracks.size() >= 64)
            return Refuse("more than 64 tracks");
        ContainerTrack track;
        track.number = static_cast<uint32_t>(number);
        track.video = entry.track_type.value() == webm::TrackType::kVideo;
        track.codec = entry.codec_id.value();
        if (entry.video.is_present()) {
            track.width = Dimension(entry.video.value().pixel_width.value());
            track.height = Dimension(entry.video.value().pixel_height.value());
        }
        const std::vector<uint8_t>& priv = entry.codec_private.value();
        // With shorter private data the track keeps the codec name V_MS/VFW/FOURCC and the size
        // from its video element.
        if (track.codec == kVfwCodec && priv.size() >= kBitmapInfoSize) {
            // In a BITMAPINFOHEADER the width is at byte 4, the height at byte 8 and the fourcc at
            // byte 16.
            track.codec.assign(reinterpret_cast<const char*>(priv.data()) + 16, 4);
            track.width = Dimension(Le32(priv.data() + 4));
            // A negative height marks rows stored top-down.
            int64_t height = static_cast<int32_t>(Le32(priv.data() + 8));
            // The height was widened to 64 bits first, so negating even the lowest 32-bit value
            // cannot overflow; -240 becomes 240.
            track.height = Dimension(static_cast<uint64_t>(height < 0 ? -height : height));
        }
        // BeginBlock has already scaled the frame times to nanoseconds, so the time base is the
        // same for all tracks, whatever the file's timecode scale.
        track.time_num = 1;
        track.time_den = 1000000000;  // nanoseconds
        track.frame_duration = entry.default_duration.value();
        // Taken before push_back, when the size is still the index the new track will get.
        index_[number] = out_->tracks.size();
        out_->tracks.push_back(track);
        return Ok();
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                                webm::Action* action) override {
        *action = webm::Action::kRead;
        // Block timecodes are relative to their cluster, so this is kept for BeginBlock to add.
        cluster_time_ = cluster.timecode.value();
        return Ok();
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                    webm::Action* action) override {
        *action = webm::Action::kRead;
        // A simple block carries its own key-frame flag and needs no later correction.
        return BeginBlock(block, block.is_key_frame);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block,
                              webm::Action* action) override {
        *action = webm::Action::kRead;
        // A block in a group is a key frame unless the group names a
        // reference, which it does after the block.
        group_first_ = current_ != nullptr ? current_->frames.size() : 0;
        return BeginBlock(block, true);
    }
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&,
                                 const webm::BlockGroup& group) override {
        if (current_ != nullptr && !group.references.empty())
            for (size_t i = group_first_; i < current_->frames.size(); ++i)
                current_->frames[i].key = false;
        return Ok();
    }
    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader,
                         std::uint64_t* bytes_remaining) override {
        // The payload is passed over, not copied: only its position and size are kept. This
        // happens before the track is looked at, because the parser needs the reader moved past
        // frames of unknown tracks as well.
        webm::Status skipped = SkipFrame(reader, bytes_remaining);
        if (!skipped.completed_ok() || current_ == nullptr)
            return skipped;
        if (metadata.size > kContainerMaxFrameSize)
            return Refuse("a frame of " + std::to_string(metadata.size) + " bytes");
        // Counts the frames of all tracks together; those dropped above do not count.
        if (++frames_ > kContainerMaxFrames)
            return Refuse("more than " + std::to_string(kContainerMaxFrames) + " frames");
        ContainerFrame frame;
        frame.offset = metadata.position;
        frame.size = static_cast<uint32_t>(metadata.size);
        // A block may hold several frames, and they all get the block's time and key flag.
        frame.time = block_time_;
        frame.key = block_key_;
        current_->frames.push_back(frame);
        return skipped;
    }

    const std::string& error() const { return error_; }
    uint64_t timecode_scale() const { return timecode_scale_; }

private:
    static webm::Status Ok() { return webm::Status(webm::Status::kOkCompleted); }
    // The status is only a general code, so the reason is kept in error_, where DemuxMatroska
    // looks first.
    webm::Status Refuse(const std::string& why) {
        error_ = why;
        return webm::Status(webm::Status::kInvalidElementValue);
    }
    // A size above 65535 becomes 0 instead of failing the file.
    static int Dimension(uint64_t v) { return v <= 65535 ? static_cast<int>(v) : 0; }

    // Prepares the state for the frames that follow. A track number with no entry leaves current_
    // null, which makes OnFrame drop those frames.
    webm::Status BeginBlock(const webm::Block& block, bool key) {
        auto found = index_.find(block.track_number);
        current_ = found != index_.end() ? &out_->tracks[found->second] : nullptr;
        // Times in timecode-scale units; kept as nanoseconds.
        int64_t units = static_cast<int64_t>(cluster_time_ & 0x7fffffffffffull) + block.timecode;
        // The block's timecode is signed and may lie before its cluster. With a scale of 1000000,
        // cluster time 5000 and block timecode 40 give 5040 * 1000000 = 5040000000 ns, or 5.04 s.
        block_time_ = units * static_cast<int64_t>(timecode_scale_ <= 1000000000 ? timecode_scale_
                                                                                 : 1000000000);
        block_key_ = key;
        return Ok();
    }
    // Keeps *bytes_remaining up to date for the parser. After a partial skip it tries again, and
    // at the end of the data that next try returns kEndOfFile, which ends the loop.
    static webm::Status SkipFrame(webm::Reader* reader, std::uint64_t* bytes_remaining) {
        while (*bytes_remaining > 0) {
            uint64_t skipped = 0;
            webm::Status status = reader->Skip(*bytes_remaining, &skipped);
            *bytes_remaining -= skipped;
            if (status.code == webm::Status::kOkPartial)
                continue;
            if (!status.completed_ok())
                return status;
        }
        return Ok();
    }

    Demuxed* out_;
    std::map<uint64_t, size_t> index_;  // track number -> track
    ContainerTrack* current_ = nullptr;
    size_t group_first_ = 0;
    uint64_t timecode_scale_ = 1000000;
    uint64_t cluster_time_ = 0;
    int64_t block_time_ = 0;
    bool block_key_ = false;
    size_t frames_ = 0;
    std::string error_;
};

}  // namespace

bool MatroskaAvailable() { return true; }

bool DemuxMatroska(const uint8_t* data, size_t size, Demuxed* out, std::string* error) {
    // Built apart from *out, which is assigned only once all checks have passed, so a failure
    // leaves the caller's value alone.
    Demuxed parsed;
    parsed.kind = FileKind::kMatroska;
    Collector collector(&parsed);
    SpanReader reader(data, size);
    webm::WebmParser parser;
    // Runs the whole parse in one call; the Collector methods are called from inside it.
    webm::Status status = parser.Feed(&collector, &reader);
    if (!status.completed_ok()) {
        // The collector's own reason is more exact than the status code, so it comes first;
        // end-of-data codes then mean a truncated file.
        if (!collector.error().empty())
            *error = "damaged Matroska file: " + collector.error();
        else if (status.code == webm::Status::kEndOfFile || status.code == webm::Status::kOkPartial)
            *error = "truncated Matroska file (it ends inside an element)";
        else
            *error = "damaged Matroska file (parser status " + std::to_string(status.code) +
                     " near byte " + std::to_string(reader.Position()) + ")";
        return false;
    }
    // Offsets come from the parse and are checked against the real size. Testing the offset first
    // keeps size - frame.offset from wrapping: in a 1000-byte file, a 200-byte frame at 900 is
    // refused because only 100 bytes remain.
    for (const ContainerTrack& track : parsed.tracks)
        for (const ContainerFrame& frame : track.frames)
            if (frame.offset > size || frame.size > size - frame.offset) {
                *error = "damaged Matroska file: a frame lies past the end";
                return false;
            }
    *out = std::move(parsed);
    return true;
}

}  // namespace qv
