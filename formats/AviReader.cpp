// AVI (RIFF) input: the stream headers of hdrl, the chunks of movi and the
// key-frame flags of idx1. Strict: every chunk must lie inside its parent,
// the index must describe the chunks movi holds.
#include <cstring>
#include <map>

#include "formats/ByteOrder.h"
#include "formats/Container.h"

namespace qv {
namespace {

// A chunk starts with a fourcc and a 32-bit little-endian size; that size counts neither these 8
// bytes nor the pad byte.
constexpr size_t kChunkHeader = 8;
constexpr size_t kStreamHeaderSize = 48;  // strh up to dwSampleSize
constexpr size_t kBitmapInfoSize = 40;
constexpr uint32_t kIndexKeyFrame = 0x10;
constexpr size_t kMaxStreams = 64;
// Bounds the recursion of ParseMovi, whose depth the file itself decides.
constexpr int kMaxDepth = 4;

// Points into the file's buffer and owns nothing, so it is valid only while that buffer lives. The
// size has been checked against the enclosing list by ChunkWalk::Next.
struct Chunk {
    const uint8_t* fourcc;
    const uint8_t* body;
    size_t size;
};

bool Is(const uint8_t* fourcc, const char* name) { return std::memcmp(fourcc, name, 4) == 0; }

// Bytes outside printable ASCII become '?', so the result always has four characters and can go
// into messages as it is.
std::string Name(const uint8_t* fourcc) {
    std::string name;
    for (int i = 0; i < 4; ++i)
        name += fourcc[i] >= 32 && fourcc[i] < 127 ? static_cast<char>(fourcc[i]) : '?';
    return name;
}

// The chunks of one list body, in order; chunks are padded to even sizes.
class ChunkWalk {
public:
    ChunkWalk(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // False at the end of the body; *error is set when a chunk does not fit.
    bool Next(Chunk* chunk, std::string* error) {
        // Greater-than matters as well as equality: when the last chunk is odd and its pad byte is
        // missing, pos_ lands one past the end. A body of 11 bytes with one chunk of size 3 gives
        // pos_ = 8 + 3 + 1 = 12, which ends the walk normally and keeps the subtraction below from
        // wrapping.
        if (pos_ >= size_)
            return false;
        if (size_ - pos_ < kChunkHeader) {
            *error = "a chunk header runs past the end of its list";
            return false;
        }
        const uint8_t* head = data_ + pos_;
        uint32_t size = Le32(head + 4);
        // Compared by subtraction, which cannot wrap because at least 8 bytes are known to remain.
        // With 20 bytes left, a size of 12 fits and 13 is refused.
        if (size > size_ - pos_ - kChunkHeader) {
            *error = "chunk '" + Name(head) + "' of " + std::to_string(size) +
                     " bytes runs past the end of its list";
            return false;
        }
        *chunk = {head, head + kChunkHeader, size};
        pos_ += kChunkHeader + size + (size & 1);
        return true;
    }
    size_t offset_of(const uint8_t* p) const { return static_cast<size_t>(p - data_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The stream number of a movi chunk ("00dc", "01wb": two decimal digits).
int StreamOfChunk(const uint8_t* fourcc) {
    // Only the first two characters count, so "01wb" gives 0 * 10 + 1 = 1. Ids such as "JUNK" or
    // "LIST" give -1, which the callers skip.
    if (fourcc[0] < '0' || fourcc[0] > '9' || fourcc[1] < '0' || fourcc[1] > '9')
        return -1;
    return (fourcc[0] - '0') * 10 + (fourcc[1] - '0');
}

// Fills *out_ in three dependent steps: hdrl creates the tracks, movi appends frames to them, and
// idx1 corrects the key flags of those frames. Parse enforces that order. The steps share one
// error convention: the string must be empty on entry, because a walk that ends and a walk that
// fails both return false and only the text tells them apart.
class AviParser {
public:
    AviParser(const uint8_t* data, size_t size, Demuxed* out) : data_(data), size_(size), out_(out) {}

    bool Parse(std::string* error) {
        if (size_ < 12 || !Is(data_, "RIFF") || !Is(data_ + 8, "AVI "))
            return Fail("not an AVI file", error);
        uint32_t riff = Le32(data_ + 4);
        // The RIFF size counts from byte 8 and so includes the 4 bytes of "AVI "; less than 4
        // would wrap the subtraction below. In a file of 112 bytes it may be at most 104, and the
        // walk then covers 100 bytes from offset 12. Bytes after the RIFF chunk are ignored.
        if (riff < 4 || riff > size_ - kChunkHeader)
            return Fail("truncated AVI file (the RIFF chunk claims " + std::to_string(riff) +
                            " bytes, the file holds " + std::to_string(size_ - kChunkHeader) + ")",
                        error);
        ChunkWalk top(data_ + 12, riff - 4);
        Chunk chunk;
        bool have_header = false, have_movi = false;
        while (top.Next(&chunk, error)) {
            if (IsList(chunk, "hdrl")) {
                if (have_header)
                    return Fail("two hdrl lists", error);
                have_header = true;
                if (!ParseHeaderList(chunk, error))
                    return false;
            } else if (IsList(chunk, "movi")) {
                if (have_movi)
                    return Fail("two movi lists", error);
                if (!have_header)
                    return Fail("movi before hdrl", error);
                have_movi = true;
                movi_ = chunk.body;  // idx1 offsets count from the list's type
                if (!ParseMovi(chunk.body + 4, chunk.size - 4, 0, error))
                    return false;
            } else if (Is(chunk.fourcc, "idx1")) {
                // The entries are checked against movi_ and the frames collected from movi, so
                // both must exist first.
                if (!have_movi)
                    return Fail("idx1 before movi", error);
                if (!ParseIndex(chunk, error))
                    return false;
            }
        }
        if (!error->empty())
            return Fail(*error, error);
        if (!have_header)
            return Fail("no hdrl list", error);
        if (!have_movi)
            return Fail("no movi list", error);
        // A missing idx1 is no error: the frames then keep the key flag ParseMovi gave them.
        return true;
    }

private:
    static bool Fail(const std::string& why, std::string* error) {
        *error = why;
        return false;
    }
    // The size test guards the read of the list type and also lets callers subtract 4 from the
    // size without wrapping.
    static bool IsList(const Chunk& chunk, const char* type) {
        return Is(chunk.fourcc, "LIST") && chunk.size >= 4 && Is(chunk.body, type);
    }

    bool ParseHeaderList(const Chunk& list, std::string* error) {
        ChunkWalk walk(list.body + 4, list.size - 4);
        Chunk chunk;
        while (walk.Next(&chunk, error)) {
            // Other chunks, avih among them, are passed over, so the stream and frame counts it
            // declares are not compared with what is found.
            if (!IsList(chunk, "strl"))
                continue;
            if (out_->tracks.size() >= kMaxStreams)
                return Fail("more than 64 streams", error);
            if (!ParseStreamList(chunk, error))
                return false;
        }
        return error->empty();
    }

    // Every strl list that parses adds a track, whether video or not, so a track's position equals
    // the stream number that movi and idx1 ids use. Dropping a kind of stream here would shift all
    // later numbers.
    bool ParseStreamList(const Chunk& list, std::string* error) {
        ContainerTrack track;
        track.number = static_cast<uint32_t>(out_->tracks.size());
        ChunkWalk walk(list.body + 4, list.size - 4);
        Chunk chunk;
        bool have_strh = false;
        while (walk.Next(&chunk, error)) {
            if (Is(chunk.fourcc, "strh")) {
                if (chunk.size < kStreamHeaderSize)
                    return Fail("strh of " + std::to_string(chunk.size) + " bytes", error);
                have_strh = true;
                track.video = Is(chunk.body, "vids");
                track.codec = Name(chunk.body + 4);
                uint32_t scale = Le32(chunk.body + 20);
                uint32_t rate = Le32(chunk.body + 24);
                // The time unit is scale / rate seconds, so a zero in either would make it zero or
                // undefined. Rate 30000 with scale 1001 gives about 33.4 ms.
                if (scale == 0 || rate == 0)
                    return Fail("stream " + std::to_string(track.number) + " has rate " +
                                    std::to_string(rate) + "/" + std::to_string(scale),
                                error);
                track.time_num = scale;
                track.time_den = rate;
            } else if (Is(chunk.fourcc, "strf") && track.video) {
                // Reached only after a strh that says "vids"; a strf placed before its strh is
                // skipped, since track.video is still false then.
                if (chunk.size < kBitmapInfoSize)
                    return Fail("video strf of " + std::to_string(chunk.size) + " bytes", error);
                // Read as signed, since a bitmap stored top-down has a negative height: -1080
                // becomes 1080. The 64-bit type lets even the smallest 32-bit value be negated
                // without overflow.
                int64_t width = static_cast<int32_t>(Le32(chunk.body + 4));
                int64_t height = static_cast<int32_t>(Le32(chunk.body + 8));
                height = height < 0 ? -height : height;
                // A dimension out of range becomes 0, meaning unknown, instead of failing the
                // file.
                track.width = width >= 0 && width <= 65535 ? static_cast<int>(width) : 0;
                track.height = height <= 65535 ? static_cast<int>(height) : 0;
                // The compression fourcc names the codec better than the
                // handler, which writers often leave empty.
                track.codec = Name(chunk.body + 16);
            }
        }
        if (!error->empty())
            return false;
        if (!have_strh)
            return Fail("a strl list without strh", error);
        out_->tracks.push_back(track);
        return true;
    }

    // Appends frames in file order, going into "rec " lists where they stand; ParseIndex relies on
    // that order to pair entries with frames.
    bool ParseMovi(const uint8_t* body, size_t size, int depth, std::string* error) {
        // movi itself is depth 0, so four nested "rec " levels pass and a fifth is refused.
        if (depth > kMaxDepth)
            return Fail("lists nested too deep in movi", error);
        ChunkWalk walk(body, size);
        Chunk chunk;
        while (walk.Next(&chunk, error)) {
            if (IsList(chunk, "rec ")) {
                if (!ParseMovi(chunk.body + 4, chunk.size - 4, depth + 1, error))
                    return false;
                continue;
            }
            int stream = StreamOfChunk(chunk.fourcc);
            // ParseIndex skips the same ids, which keeps the counts of both sides comparable.
            if (stream < 0 || static_cast<size_t>(stream) >= out_->tracks.size())
                continue;
            if (chunk.size > kContainerMaxFrameSize)
                return Fail("a frame of " + std::to_string(chunk.size) + " bytes", error);
            // Counts over all streams and nested lists, so the limit holds for the whole file.
            if (++frames_ > kContainerMaxFrames)
                return Fail("more than " + std::to_string(kContainerMaxFrames) + " frames", error);
            ContainerTrack& track = out_->tracks[static_cast<size_t>(stream)];
            ContainerFrame frame;
            // The place of the body, not of the chunk header, which is why ParseIndex adds
            // kChunkHeader before comparing.
            frame.offset = static_cast<uint64_t>(chunk.body - data_);
            frame.size = static_cast<uint32_t>(chunk.size);
            // The frame's position in its stream, so an empty chunk also takes one time unit.
            frame.time = static_cast<int64_t>(track.frames.size());
            // Without an index every frame counts as a key frame.
            frame.key = true;
            track.frames.push_back(frame);
        }
        return error->empty();
    }

    // idx1 entries: chunk id, flags, offset of the chunk header (from the
    // movi list's type, or from the file's start), size. The n-th entry of a
    // stream describes its n-th chunk.
    bool ParseIndex(const Chunk& index, std::string* error) {
        // Whole entries of 16 bytes keep the reads below inside the body.
        if (index.size % 16 != 0)
            return Fail("idx1 of " + std::to_string(index.size) + " bytes", error);
        std::map<size_t, size_t> seen;  // stream -> entries so far
        for (size_t at = 0; at < index.size; at += 16) {
            const uint8_t* entry = index.body + at;
            int stream = StreamOfChunk(entry);
            if (stream < 0 || static_cast<size_t>(stream) >= out_->tracks.size())
                continue;
            ContainerTrack& track = out_->tracks[static_cast<size_t>(stream)];
            // A stream's first lookup inserts 0, so n is the index of the frame this entry must
            // describe.
            size_t n = seen[static_cast<size_t>(stream)]++;
            if (n >= track.frames.size())
                return Fail("idx1 lists more chunks of stream " + std::to_string(stream) +
                                " than movi holds",
                            error);
            ContainerFrame& frame = track.frames[n];
            uint64_t offset = Le32(entry + 8);
            // Either base is accepted, in 64 bits so that the sums cannot wrap. With the list type
            // at 220 and the first chunk header at 224, the body is at 232: a relative offset of 4
            // gives 220 + 4 + 8, an absolute one of 224 gives 224 + 8.
            uint64_t relative = static_cast<uint64_t>(movi_ - data_) + offset + kChunkHeader;
            uint64_t absolute = offset + kChunkHeader;
            if ((relative != frame.offset && absolute != frame.offset) ||
                Le32(entry + 12) != frame.size)
                return Fail("idx1 entry " + std::to_string(at / 16) +
                                " does not describe the chunk movi holds there",
                            error);
            frame.key = (Le32(entry + 4) & kIndexKeyFrame) != 0;
        }
        // Surplus entries failed above, so this catches missing ones. A stream the index never
        // names counts as 0 and passes only if movi holds no chunks of it.
        for (size_t s = 0; s < out_->tracks.size(); ++s)
            if (seen[s] != out_->tracks[s].frames.size())
                return Fail("idx1 lists " + std::to_string(seen[s]) + " chunks of stream " +
                                std::to_string(s) + ", movi holds " +
                                std::to_string(out_->tracks[s].frames.size()),
                            error);
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    Demuxed* out_;
    const uint8_t* movi_ = nullptr;
    size_t frames_ = 0;
};

}  // namespace

// Parses into a local result and moves it out only on success, so a damaged file leaves *out
// untouched. The frames hold offsets into data, not copies.
bool DemuxAvi(const uint8_t* data, size_t size, Demuxed* out, std::string* error) {
    Demuxed parsed;
    parsed.kind = FileKind::kAvi;
    AviParser parser(data, size, &parsed);
    std::string why;
    if (!parser.Parse(&why)) {
        *error = "damaged AVI file: " + why;
        return false;
    }
    *out = std::move(parsed);
    return true;
}

}  // namespace qv
