// MP4 / QuickTime input: the sample tables of every track (moov, trak,
// mdia, minf, stbl: stsd, stsz, stco or co64, stsc, stss, stts), with 32-
// and 64-bit box sizes. Edit lists are passed over with a note: frames are
// given in their decoding order and times.
#include <cstring>

#include "formats/ByteOrder.h"
#include "formats/Container.h"

namespace qv {
namespace {

// Bounds the recursion of Walk, so a file with deeply nested boxes cannot exhaust the stack.
constexpr int kMaxDepth = 16;
// ParseMoov tests this before parsing a track, so the 65th trak box fails the whole file.
constexpr size_t kMaxTracks = 64;

// One box as BoxWalk finds it. body points into the caller's file buffer and is not a copy, so a
// Box is valid only as long as that buffer.
struct Box {
    char type[5] = {0};
    const uint8_t* body = nullptr;
    size_t size = 0;  // of the body
};

// Steps through the sibling boxes in one stretch of bytes, without descending into them. Next
// returns false both at the end and on damage, so a caller tells the two apart by whether the
// error text is empty, and must pass in an empty one.
class BoxWalk {
public:
    BoxWalk(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // False at the end; *error set when a box does not fit its parent.
    bool Next(Box* box, std::string* error) {
        if (pos_ >= size_)
            return false;
        // Not zero, as pos_ is below size_ here, and pos_ never passes size_ because each box is
        // checked against `left` before it is stepped over.
        size_t left = size_ - pos_;
        if (left < 8)
            return Fail("a box header runs past the end of its parent", error);
        const uint8_t* head = data_ + pos_;
        uint64_t size = Be32(head);
        size_t header = 8;
        // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
        // header 16 bytes long instead of 8.
        if (size == 1) {
            if (left < 16)
                return Fail("a 64-bit box header runs past the end of its parent", error);
            size = Be64(head + 8);
            header = 16;
        } else if (size == 0) {
            size = left;  // to the end of the parent
        }
        std::memcpy(box->type, head + 4, 4);
        // Unprintable bytes become '?' so that the type can be shown in messages and used as a
        // codec name.
        for (int i = 0; i < 4; ++i)
            if (box->type[i] < 32 || box->type[i] > 126)
                box->type[i] = '?';
        // The size counts the header too, so a value of 2 to 7 is refused here; without this check
        // the subtraction below would wrap. A size of exactly 8 is a valid box with an empty body.
        // Comparing in 64 bits before the casts keeps a huge size from being cut down to one that
        // fits.
        if (size < header || size > left)
            return Fail(std::string("box '") + box->type + "' of " + std::to_string(size) +
                            " bytes does not fit its parent (" + std::to_string(left) +
                            " bytes left)",
                        error);
        box->body = head + header;
        box->size = static_cast<size_t>(size) - header;
        pos_ += static_cast<size_t>(size);
        return true;
    }

private:
    static bool Fail(const std::string& why, std::string* error) {
        *error = why;
        return false;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool Is(const Box& box, const char* type) { return std::memcmp(box.type, type, 4) == 0; }

// A full box's table: version and flags, a count, then `count` entries of
// `entry` bytes, all inside the box.
bool Table(const Box& box, size_t skip, size_t entry, uint32_t* count, const uint8_t** entries,
           std::string* error) {
    // Must come before the subtraction in the next check, which would wrap for a shorter box.
    if (box.size < 8 + skip) {
        *error = std::string("'") + box.type + "' of " + std::to_string(box.size) + " bytes";
        return false;
    }
    *count = Be32(box.body + 4 + skip);
    // Dividing the room instead of multiplying the count avoids overflow. An stco box with a
    // 20-byte body has 12 bytes for entries, so it may claim at most 3 of 4 bytes each.
    if (*count > (box.size - 8 - skip) / entry) {
        *error = std::string("'") + box.type + "' claims " + std::to_string(*count) +
                 " entries, more than its " + std::to_string(box.size) + " bytes hold";
        return false;
    }
    *entries = box.body + 8 + skip;
    return true;
}

// The table boxes found below one trak. They are only noted during the walk and read afterwards by
// BuildSamples, because the tables depend on each other and may come in any order. A box is
// meaningful only when its have_ flag is set.
struct SampleTables {
    bool have_stsz = false, have_stco = false, have_stsc = false, have_stts = false;
    bool have_stss = false;
    Box stsz, stco, stsc, stss, stts;
    // Tells how to read stco: entries of 8 bytes when true, of 4 when false.
    bool co64 = false;
};

// Turns a whole file in memory into the tracks of a Demuxed. Control runs from Parse to ParseMoov
// and, for each trak, to ParseTrak, which first collects the boxes with Walk and then resolves
// them into frames with BuildSamples. Methods return false with the error text set, and the first
// failure ends the parse.
class Mp4Parser {
public:
    Mp4Parser(const uint8_t* data, size_t size, Demuxed* out) : data_(data), size_(size), out_(out) {}

    bool Parse(std::string* error) {
        BoxWalk top(data_, size_);
        Box box;
        bool have_moov = false;
        while (top.Next(&box, error)) {
            if (!Is(box, "moov"))
                continue;
            if (have_moov)
                return Fail("two moov boxes", error);
            have_moov = true;
            if (!ParseMoov(box, error))
                return false;
        }
        // The loop also ends when a top-level box is damaged, and this must be told before a
        // missing moov is blamed.
        if (!error->empty())
            return false;
        if (!have_moov)
            return Fail("no moov box (the sample tables)", error);
        return true;
    }

private:
    static bool Fail(const std::string& why, std::string* error) {
        *error = why;
        return false;
    }

    bool ParseMoov(const Box& moov, std::string* error) {
        BoxWalk walk(moov.body, moov.size);
        Box box;
        while (walk.Next(&box, error)) {
            if (!Is(box, "trak"))
                continue;
            if (out_->tracks.size() >= kMaxTracks)
                return Fail("more than 64 tracks", error);
            if (!ParseTrak(box, error))
                return false;
        }
        // Empty when the walk reached the end of moov, set when a box inside it did not fit.
        return error->empty();
    }

    // The track is built in a local and joins the output only once its samples are complete, so a
    // failing track leaves no partial entry.
    bool ParseTrak(const Box& trak, std::string* error) {
        ContainerTrack track;
        SampleTables tables;
        uint32_t timescale = 0;
        if (!Walk(trak, 0, &track, &tables, &timescale, error))
            return false;
        // The timescale becomes the denominator of the time base, so zero cannot be used. It is
        // also what remains when the track has no mdhd.
        if (timescale == 0)
            return Fail("track " + std::to_string(track.number) + " has no timescale", error);
        // Times are counted in units of 1 / timescale seconds: with a timescale of 90000, a time
        // of 3000 is 1/30 second.
        track.time_num = 1;
        track.time_den = timescale;
        if (!BuildSamples(tables, &track, error))
            return false;
        out_->tracks.push_back(std::move(track));
        return true;
    }

    // The boxes of a track, wherever they sit below it.
    bool Walk(const Box& parent, int depth, ContainerTrack* track, SampleTables* t,
              uint32_t* timescale, std::string* error) {
        if (depth > kMaxDepth)
            return Fail("boxes nested too deep", error);
        BoxWalk walk(parent.body, parent.size);
        Box box;
        while (walk.Next(&box, error)) {
            // Only these boxes are descended into. The same track, tables and timescale are passed
            // down, so what is found at any level ends up in one place.
            if (Is(box, "mdia") || Is(box, "minf") || Is(box, "stbl") || Is(box, "edts")) {
                if (!Walk(box, depth + 1, track, t, timescale, error))
                    return false;
            } else if (Is(box, "tkhd")) {
                // The track number follows version and flags and two times. The times have 32 bits
                // in version 0 and 64 in version 1, so it lies at 4 + 4 + 4 = 12 or at 4 + 8 + 8 =
                // 20.
                size_t id_at = box.size >= 1 && box.body[0] == 1 ? 20 : 12;
                if (box.size < id_at + 4)
                    return Fail("tkhd of " + std::to_string(box.size) + " bytes", error);
                track->number = Be32(box.body + id_at);
            } else if (Is(box, "mdhd")) {
                // The timescale also follows two times whose width depends on the version, hence
                // the same offsets as in tkhd.
                size_t at = box.size >= 1 && box.body[0] == 1 ? 20 : 12;
                if (box.size < at + 4)
                    return Fail("mdhd of " + std::to_string(box.size) + " bytes", error);
                *timescale = Be32(box.body + at);
            } else if (Is(box, "hdlr")) {
                if (box.size < 12)
                    return Fail("hdlr of " + std::to_string(box.size) + " bytes", error);
                track->video = std::memcmp(box.body + 8, "vide", 4) == 0;
            } else if (Is(box, "stsd")) {
                if (!ParseStsd(box, track, error))
                    return false;
            } else if (Is(box, "elst")) {
                out_->notes.push_back("track " + std::to_string(track->number) +
                                      ": edit list ignored (frames in decoding order)");
            } else {
                Keep(box, t);
            }
        }
        return error->empty();
    }

    // Notes a sample table for BuildSamples and passes over other boxes. A repeated box replaces
    // the earlier one; stco and co64 share one slot, so the later of the two decides the entry
    // width as well.
    static void Keep(const Box& box, SampleTables* t) {
        if (Is(box, "stsz")) {
            t->stsz = box;
            t->have_stsz = true;
        } else if (Is(box, "stco") || Is(box, "co64")) {
            t->stco = box;
            t->co64 = Is(box, "co64");
            t->have_stco = true;
        } else if (Is(box, "stsc")) {
            t->stsc = box;
            t->have_stsc = true;
        } else if (Is(box, "stss")) {
            t->stss = box;
            t->have_stss = true;
        } else if (Is(box, "stts")) {
            t->stts = box;
            t->have_stts = true;
        }
    }

    // The first sample entry names the codec; a visual one has the size.
    static bool ParseStsd(const Box& stsd, ContainerTrack* track, std::string* error) {
        uint32_t count = 0;
        const uint8_t* entries = nullptr;
        if (!Table(stsd, 0, 8, &count, &entries, error))
            return false;
        // No entry leaves the codec name and the size as they were, and is not an error.
        if (count == 0)
            return true;
        Box entry;
        // Table has made sure of the 8 bytes subtracted here. Sample entries have the form of
        // boxes, so BoxWalk can check the first one's size.
        BoxWalk walk(entries, stsd.size - 8);
        if (!walk.Next(&entry, error))
            return error->empty() ? Fail("stsd without its entry", error) : false;
        track->codec.assign(entry.type, 4);
        // VisualSampleEntry: 6 reserved, data reference index, 16 bytes of
        // pre-defined and reserved fields, then width and height.
        if (track->video && entry.size >= 28) {
            track->width = entry.body[24] << 8 | entry.body[25];
            track->height = entry.body[26] << 8 | entry.body[27];
        }
        return true;
    }

    // Joins the tables into one frame list: stsz gives the sizes, stco where each chunk starts,
    // stsc how many samples each chunk holds. Times and Keys then fill in the frames by sample
    // number, so they must run after the list is complete.
    bool BuildSamples(const SampleTables& t, ContainerTrack* track, std::string* error) {
        if (!t.have_stsz && !t.have_stco && !t.have_stsc && !t.have_stts)
            return true;  // a track without samples
        if (!t.have_stsz || !t.have_stco || !t.have_stsc || !t.have_stts)
            return Fail("track " + std::to_string(track->number) +
                            " lacks one of its sample tables (stsz, stco, stsc, stts)",
                        error);
        // Sizes.
        if (t.stsz.size < 12)
            return Fail("stsz of " + std::to_string(t.stsz.size) + " bytes", error);
        // A nonzero value is the size of every sample, and then no list of sizes follows. Table
        // would refuse such a box for lacking its entries, so stsz is checked by hand.
        uint32_t uniform = Be32(t.stsz.body + 4);
        uint32_t samples = Be32(t.stsz.body + 8);
        if (samples > kContainerMaxFrames)
            return Fail("stsz claims " + std::to_string(samples) + " samples", error);
        if (uniform == 0 && samples > (t.stsz.size - 12) / 4)
            return Fail("stsz claims " + std::to_string(samples) +
                            " sizes, more than its bytes hold",
                        error);
        // Samples of one size, each inside the file: no more than the file
        // has room for (the count decides what is allocated).
        if (uniform != 0 && samples > size_ / uniform)
            return Fail("stsz claims " + std::to_string(samples) + " samples of " +
                            std::to_string(uniform) + " bytes, more than the file holds",
                        error);
        // Chunk offsets.
        uint32_t chunks = 0;
        const uint8_t* offsets = nullptr;
        if (!Table(t.stco, 0, t.co64 ? 8 : 4, &chunks, &offsets, error))
            return false;
        // Samples per chunk: runs of (first chunk, samples, description).
        uint32_t runs = 0;
        const uint8_t* stsc = nullptr;
        if (!Table(t.stsc, 0, 12, &runs, &stsc, error))
            return false;
        size_t sample = 0;
        // A run lasts until the next run's first chunk, and the last one through the final chunk.
        // With 4 chunks and runs (1, 3) and (3, 1), chunks 1 and 2 hold 3 samples each and chunks
        // 3 and 4 hold 1 each, 8 in all.
        for (uint32_t r = 0; r < runs; ++r) {
            uint32_t first = Be32(stsc + 12 * r);
            uint32_t per_chunk = Be32(stsc + 12 * r + 4);
            uint32_t end = r + 1 < runs ? Be32(stsc + 12 * (r + 1)) : chunks + 1;
            // Keeps c between 1 and `chunks`, so the offset lookup below stays inside its table.
            // It also demands that runs ascend, since a run must end after it starts.
            if (first == 0 || end <= first || end > chunks + 1)
                return Fail("stsc run " + std::to_string(r) + " names chunks " +
                                std::to_string(first) + " to " + std::to_string(end) + " of " +
                                std::to_string(chunks),
                            error);
            for (uint32_t c = first; c < end; ++c) {
                // Chunks are numbered from 1, the table from 0. Only the first sample's place is
                // stored; the others follow it without gaps, so `at` moves on by each size.
                uint64_t at = t.co64 ? Be64(offsets + 8 * (c - 1)) : Be32(offsets + 4 * (c - 1));
                // sample never exceeds samples, so the subtraction cannot wrap, and the size
                // lookup below stays within the list that stsz was checked for.
                if (per_chunk > samples - sample)
                    return Fail("stsc places more samples than stsz has", error);
                for (uint32_t s = 0; s < per_chunk; ++s, ++sample) {
                    uint32_t size = uniform != 0 ? uniform : Be32(t.stsz.body + 12 + 4 * sample);
                    if (size > kContainerMaxFrameSize)
                        return Fail("a sample of " + std::to_string(size) + " bytes", error);
                    // The first test guards the subtraction in the second; adding offset and size
                    // instead could overflow with a large co64 offset.
                    if (at > size_ || size > size_ - at)
                        return Fail("sample " + std::to_string(sample) + " lies past the end "
                                    "of the file",
                                    error);
                    ContainerFrame frame;
                    frame.offset = at;
                    frame.size = size;
                    // Without an stss table every sample is a key frame; with one, all start as
                    // false and Keys marks those it lists.
                    frame.key = !t.have_stss;
                    track->frames.push_back(frame);
                    at += size;
                }
            }
        }
        // Too many samples were refused in the loop, so this catches too few. Past this point the
        // track has exactly as many frames as stsz claims.
        if (sample != samples)
            return Fail("stsc places " + std::to_string(sample) + " of " +
                            std::to_string(samples) + " samples",
                        error);
        return Times(t, track, error) && Keys(t, track, error);
    }

    // Expands the runs of (count, duration) into a start time for each frame. Runs (2, 1001) and
    // (1, 500) give times 0, 1001 and 2002; the last duration is added but no frame uses it.
    static bool Times(const SampleTables& t, ContainerTrack* track, std::string* error) {
        uint32_t runs = 0;
        const uint8_t* stts = nullptr;
        if (!Table(t.stts, 0, 8, &runs, &stts, error))
            return false;
        size_t sample = 0;
        int64_t time = 0;
        // Stopping at the last frame ignores surplus entries and keeps a huge count from looping
        // long after the frames are done.
        for (uint32_t r = 0; r < runs && sample < track->frames.size(); ++r) {
            uint32_t count = Be32(stts + 8 * r);
            uint32_t delta = Be32(stts + 8 * r + 4);
            for (uint32_t i = 0; i < count && sample < track->frames.size(); ++i) {
                track->frames[sample++].time = time;
                time += delta;
            }
        }
        if (sample != track->frames.size())
            return Fail("stts gives times to " + std::to_string(sample) + " of " +
                            std::to_string(track->frames.size()) + " samples",
                        error);
        return true;
    }

    static bool Keys(const SampleTables& t, ContainerTrack* track, std::string* error) {
        // BuildSamples has already marked every frame as a key in this case.
        if (!t.have_stss)
            return true;
        uint32_t count = 0;
        const uint8_t* stss = nullptr;
        if (!Table(t.stss, 0, 4, &count, &stss, error))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t number = Be32(stss + 4 * i);
            // Sample numbers start at 1, so 0 would index before the first frame in the line
            // below.
            if (number == 0 || number > track->frames.size())
                return Fail("stss names sample " + std::to_string(number) + " of " +
                                std::to_string(track->frames.size()),
                            error);
            track->frames[number - 1].key = true;
        }
        return true;
    }

    // The buffer and the output belong to the caller and must outlive the parser.
    const uint8_t* data_;
    size_t size_;
    Demuxed* out_;
};

}  // namespace

// Parses into a local result and moves it to *out only on success, so a damaged file leaves *out
// as it was.
bool DemuxMp4(const uint8_t* data, size_t size, Demuxed* out, std::string* error) {
    Demuxed parsed;
    parsed.kind = FileKind::kMp4;
    Mp4Parser parser(data, size, &parsed);
    // Starts empty, as the box walks rely on, and is kept apart from the caller's *error, which
    // may already hold text.
    std::string why;
    if (!parser.Parse(&why)) {
        *error = "damaged MP4/QuickTime file: " + why;
        return false;
    }
    *out = std::move(parsed);
    return true;
}

}  // namespace qv
