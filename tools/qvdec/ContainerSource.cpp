// Matroska, AVI and MP4/QuickTime input: the whole file is read into memory
// (pipes included), the formats library lists its tracks and frames, and the
// frames of one track are handed out in file order: the track named by
// --track, or the first whose first frame is one of our pictures.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "formats/Container.h"
#include "tools/qvdec/FrameSource.h"

namespace qvdec {
namespace {

// A container file larger than this is not read into memory.
constexpr uint64_t kMaxContainerBytes = 1ull << 30;

uint64_t Gcd(uint64_t a, uint64_t b) { return std::gcd(a, b); }

// Serves frames as byte ranges of bytes_, which holds the whole file. Open must have succeeded
// before Read, rate details or announced_frames are used, because chosen_ is -1 until then and
// indexes the track list.
class ContainerSource : public FrameSource {
public:
    bool Open(qv::InputStream&& input, qv::FileKind kind, int track, std::string* error) {
        // The stream is taken over before anything can fail, so the caller has given it up even
        // when Open returns false.
        input_ = std::move(input);
        const std::string name = input_.name() == "-" ? "standard input" : "'" + input_.name() + "'";
        if (!ReadAll(error))
            return false;
        std::string why;
        if (!qv::Demux(kind, bytes_.data(), bytes_.size(), &demuxed_, &why)) {
            *error = name + ": " + why;
            return false;
        }
        // A negative track number means that the caller named none and the choice is made from the
        // frames' contents. Otherwise the number is the one stored in the file, which need not
        // equal the index kept in chosen_.
        chosen_ = track < 0 ? qv::ChooseStreamTrack(demuxed_, bytes_.data(), bytes_.size())
                            : IndexOfNumber(static_cast<uint32_t>(track));
        if (chosen_ < 0) {
            *error = name + ": " +
                     (track < 0 ? std::string("no track holds a Quorvane stream (no first frame "
                                              "parses as a picture header)")
                                : "no track " + std::to_string(track)) +
                     TrackList();
            return false;
        }
        SetRate();
        return true;
    }

    // Copies the next frame out of memory, so the caller owns its bytes and may change them
    // without touching the file's image. It reports only a frame or the end, since all reading was
    // done in Open.
    ReadStatus Read(std::vector<uint8_t>* frame, FrameMeta* meta) override {
        const qv::ContainerTrack& track = demuxed_.tracks[static_cast<size_t>(chosen_)];
        if (next_ >= track.frames.size())
            return ReadStatus::kEnd;
        const qv::ContainerFrame& f = track.frames[next_++];
        frame->assign(bytes_.begin() + static_cast<ptrdiff_t>(f.offset),
                      bytes_.begin() + static_cast<ptrdiff_t>(f.offset + f.size));
        meta->offset = f.offset;
        meta->timestamp = static_cast<uint64_t>(f.time);
        meta->header_bytes = 0;
        return ReadStatus::kFrame;
    }
    const std::string& error() const override { return error_; }
    uint32_t rate() const override { return rate_; }
    uint32_t scale() const override { return scale_; }
    // Known from the start, as the track's frames were listed before the first Read.
    uint32_t announced_frames() const override {
        return static_cast<uint32_t>(demuxed_.tracks[static_cast<size_t>(chosen_)].frames.size());
    }
    uint32_t file_header_bytes() const override { return 0; }
    const char* kind() const override { return qv::FileKindName(demuxed_.kind); }
    const qv::FileId& id() const override { return input_.id(); }
    std::vector<TrackInfo> tracks() const override {
        std::vector<TrackInfo> list;
        for (size_t i = 0; i < demuxed_.tracks.size(); ++i) {
            const qv::ContainerTrack& t = demuxed_.tracks[i];
            list.push_back({t.number, t.video, t.codec, t.width, t.height, t.frames.size(),
                            static_cast<int>(i) == chosen_, t.time_num, t.time_den});
        }
        return list;
    }
    std::vector<std::string> notes() const override { return demuxed_.notes; }

private:
    // Appends chunks until the input ends, which needs no size in advance and so works for a pipe
    // too.
    bool ReadAll(std::string* error) {
        uint8_t chunk[1 << 16];
        for (;;) {
            size_t got = input_.Read(chunk, sizeof chunk);
            // Tested before the zero-length check, so that a read error which delivers nothing is
            // not taken for the end of the file.
            if (input_.failed()) {
                *error = "cannot read '" + input_.name() + "': " + input_.ReadError();
                return false;
            }
            if (got == 0)
                return true;
            // Checked before the chunk is added, so bytes_ never grows past the limit; a file of
            // exactly 1 GiB is still accepted.
            if (bytes_.size() + got > kMaxContainerBytes) {
                *error = "'" + input_.name() + "' is larger than the 1 GiB a container file "
                         "may have here";
                return false;
            }
            bytes_.insert(bytes_.end(), chunk, chunk + got);
        }
    }

    // A track without frames counts as not found, so a track chosen by number has at least one
    // frame. It still shows up in TrackList with 0 frames, which tells the user why it was turned
    // down.
    int IndexOfNumber(uint32_t number) const {
        for (size_t i = 0; i < demuxed_.tracks.size(); ++i)
            if (demuxed_.tracks[i].number == number && !demuxed_.tracks[i].frames.empty())
                return static_cast<int>(i);
        return -1;
    }

    std::string TrackList() const {
        std::string text = demuxed_.tracks.empty() ? " (the file has no tracks)" : " (tracks:";
        for (const qv::ContainerTrack& t : demuxed_.tracks)
            text += " " + std::to_string(t.number) + " '" + t.codec + "' " +
                    std::to_string(t.frames.size()) + " frames;";
        // Turns the semicolon after the last track into the closing bracket, as in " (tracks: 1
        // 'avc1' 60 frames)".
        if (!demuxed_.tracks.empty())
            text.back() = ')';
        return text;
    }

    // Frames per second: from the track's frame duration where it has one,
    // else from the first and last frame's times (frames - 1 intervals over
    // their span), in 32-bit terms, a rate within 0.01 % of n/1 or n/1001
    // taken as that; 30/1 when it cannot tell.
    void SetRate() {
        const qv::ContainerTrack& t = demuxed_.tracks[static_cast<size_t>(chosen_)];
        rate_ = 30;
        scale_ = 1;
        uint64_t num = 0;
        uint64_t den = 0;
        // The division tests beforehand whether duration times time_num fits in 64 bits. With a
        // time unit of 1/1000 s and a duration of 40, num / den is 1000 / 40, or 25 fps. A
        // duration too large for this falls through to the frame times.
        if (t.frame_duration != 0 && t.frame_duration <= (~0ull) / t.time_num) {
            num = t.time_den;
            den = t.frame_duration * t.time_num;
        } else if (t.frames.size() >= 2 && t.frames.back().time > t.frames.front().time) {
            // 61 frames from time 0 to 2000 in units of 1/1000 s have 60 intervals, so num is
            // 60000, den is 2000 and the rate 30 fps. If either product could overflow, the
            // default 30/1 stays.
            uint64_t span = static_cast<uint64_t>(t.frames.back().time - t.frames.front().time);
            if (span > (~0ull) / t.time_num || t.time_den > (~0ull) / t.frames.size())
                return;
            num = t.time_den * (t.frames.size() - 1);
            den = span * t.time_num;
        }
        if (num == 0 || den == 0)
            return;
        const double fps = static_cast<double>(num) / static_cast<double>(den);
        // Whole rates are tried first. For 30000/1001 (about 29.97) the nearest whole rate, 30, is
        // off by 0.03 where only 0.003 is allowed, so the second pass takes 30000 over 1001.
        for (uint32_t d : {1u, 1001u}) {
            const double n = std::floor(fps * d + 0.5);
            if (n >= 1 && n <= 0xffffffffu && std::fabs(n / d - fps) <= fps * 1e-4) {
                rate_ = static_cast<uint32_t>(n);
                scale_ = d;
                return;
            }
        }
        // Reached mostly by slow rates, where rounding to a whole n is too coarse. One frame in 3
        // seconds rounds to 0/1 and then to 334/1001, which is 0.1 % off, so 1000/3000 is reduced
        // to exactly 1/3 here.
        uint64_t g = Gcd(num, den);
        num /= g;
        den /= g;
        // Halving both terms together nearly keeps their ratio. Rounding up means that a term of 1
        // stays 1 and neither can reach 0.
        while (num > 0xffffffffull || den > 0xffffffffull) {
            num = (num + 1) / 2;
            den = (den + 1) / 2;
        }
        if (num != 0 && den != 0) {
            rate_ = static_cast<uint32_t>(num);
            scale_ = static_cast<uint32_t>(den);
        }
    }

    qv::InputStream input_;
    std::vector<uint8_t> bytes_;
    qv::Demuxed demuxed_;
    int chosen_ = -1;
    // Index of the frame the next Read hands out; it only moves forward.
    size_t next_ = 0;
    uint32_t rate_ = 30;
    uint32_t scale_ = 1;
    std::string error_;
};

}  // namespace

// Returns null with *error set when the file cannot be read, listed or matched to a track; the
// source and the bytes it had read are then freed.
std::unique_ptr<FrameSource> OpenContainerSource(qv::InputStream&& input, qv::FileKind kind,
                                                 int track, std::string* error) {
    auto source = std::make_unique<ContainerSource>();
    if (!source->Open(std::move(input), kind, track, error))
        return nullptr;
    return source;
}

}  // namespace qvdec
