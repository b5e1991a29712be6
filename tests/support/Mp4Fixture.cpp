/*
 * Builds a small MP4 file in memory from given frames, byte by byte, for tests that read the
 * format. The U8 to U64 helpers append big-endian numbers to a byte vector, and Box and FullBox
 * wrap a finished body in its header, so nested boxes are made from the inside out. MakeMp4 first
 * lays out the media bytes and notes where each chunk starts, then has Trak and SampleTables
 * describe them, and last joins ftyp, moov and mdat in the order the options ask for. The chunk
 * grouping in the media and the one written to stsc must agree, since both are derived separately
 * from samples_per_chunk.
 */
#include "tests/support/Mp4Fixture.h"

#include <cstring>
#include <string>

namespace qvtest {
namespace {

using Bytes = std::vector<uint8_t>;

void U8(Bytes* b, uint32_t v) { b->push_back(static_cast<uint8_t>(v)); }
void U16(Bytes* b, uint32_t v) {
    U8(b, v >> 8);
    U8(b, v);
}
void U32(Bytes* b, uint32_t v) {
    U16(b, v >> 16);
    U16(b, v & 0xffff);
}
void U64(Bytes* b, uint64_t v) {
    U32(b, static_cast<uint32_t>(v >> 32));
    U32(b, static_cast<uint32_t>(v));
}
// Byte by byte: GCC 12 takes ranged inserts of a few bytes for overflows.
void Tag(Bytes* b, const char* t) {
    for (int i = 0; i < 4; ++i)
        b->push_back(static_cast<uint8_t>(t[i]));
}
void Append(Bytes* b, const Bytes& more) {
    for (uint8_t v : more)
        b->push_back(v);
}

// The identity transformation of mvhd and tkhd.
void Matrix(Bytes* b) {
    // The 1.0 entries are 16.16 fixed point, except the last, which is 2.30.
    const uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : m)
        U32(b, v);
}

// The size field counts its own four bytes and the type, so an empty body gives a size of 8.
Bytes Box(const char* type, const Bytes& body) {
    Bytes b;
    U32(&b, static_cast<uint32_t>(8 + body.size()));
    Tag(&b, type);
    Append(&b, body);
    return b;
}
// version_flags is one word: the version in its top byte, the flags in the lower 24 bits.
Bytes FullBox(const char* type, uint32_t version_flags, const Bytes& body) {
    Bytes b;
    U32(&b, version_flags);
    Append(&b, body);
    return Box(type, b);
}

// What one trak is written from. The frames are borrowed and must outlive the plan; empty keys
// leave stss out, which in MP4 means that every sample is a sync sample.
struct TrackPlan {
    uint32_t id;
    bool video;
    const char* entry;
    int width, height;
    const std::vector<Bytes>* frames;
    std::vector<bool> keys;
    std::vector<uint64_t> chunk_offsets;
};

Bytes SampleTables(const TrackPlan& t, const Mp4FixtureOptions& o) {
    Bytes entry;
    entry.resize(6, 0);
    U16(&entry, 1);  // data reference index
    if (t.video) {
        entry.resize(entry.size() + 16, 0);
        U16(&entry, static_cast<uint32_t>(t.width));
        U16(&entry, static_cast<uint32_t>(t.height));
        U32(&entry, 0x00480000);  // 72 dpi
        U32(&entry, 0x00480000);
        U32(&entry, 0);
        U16(&entry, 1);  // frames per sample
        entry.resize(entry.size() + 32, 0);
        U16(&entry, 24);
        U16(&entry, 0xffff);
    } else {
        entry.resize(entry.size() + 20, 0);
    }
    // One sample description, which every chunk refers to by index 1.
    Bytes stsd;
    U32(&stsd, 1);
    Append(&stsd, Box(t.entry, entry));

    const size_t n = t.frames->size();
    Bytes stts;
    U32(&stts, 1);
    U32(&stts, static_cast<uint32_t>(n));
    U32(&stts, o.delta);
    // Full chunks, then a run for a last chunk of fewer samples.
    Bytes stsc;
    // With 7 frames and 3 per chunk, full is 2 and rest is 1, giving the runs (first chunk 1, 3
    // samples) and (first chunk 3, 1 sample). An even division needs just the first run, and no
    // frames give none. samples_per_chunk must not be 0.
    const uint32_t full = static_cast<uint32_t>(n) / o.samples_per_chunk;
    const uint32_t rest = static_cast<uint32_t>(n) % o.samples_per_chunk;
    U32(&stsc, (full != 0) + (rest != 0));
    if (full != 0) {
        U32(&stsc, 1);
        U32(&stsc, o.samples_per_chunk);
        U32(&stsc, 1);
    }
    if (rest != 0) {
        U32(&stsc, full + 1);
        U32(&stsc, rest);
        U32(&stsc, 1);
    }
    Bytes stsz;
    // A common sample size of 0 says that the sizes follow one by one.
    U32(&stsz, 0);
    U32(&stsz, static_cast<uint32_t>(n));
    for (const Bytes& f : *t.frames)
        U32(&stsz, static_cast<uint32_t>(f.size()));
    Bytes stco;
    U32(&stco, static_cast<uint32_t>(t.chunk_offsets.size()));
    // Offsets count from the start of the file, not from mdat; stco keeps only their low 32 bits.
    for (uint64_t off : t.chunk_offsets) {
        if (o.co64)
            U64(&stco, off);
        else
            U32(&stco, static_cast<uint32_t>(off));
    }
    Bytes stbl;
    Append(&stbl, FullBox("stsd", 0, stsd));
    Append(&stbl, FullBox("stts", 0, stts));
    if (!t.keys.empty()) {
        Bytes stss;
        Bytes numbers;
        uint32_t count = 0;
        for (size_t i = 0; i < t.keys.size(); ++i)
            if (t.keys[i]) {
                // Sample numbers in stss start at 1.
                U32(&numbers, static_cast<uint32_t>(i + 1));
                ++count;
            }
        U32(&stss, count);
        Append(&stss, numbers);
        Append(&stbl, FullBox("stss", 0, stss));
    }
    Append(&stbl, FullBox("stsc", 0, stsc));
    Append(&stbl, FullBox("stsz", 0, stsz));
    Append(&stbl, FullBox(o.co64 ? "co64" : "stco", 0, stco));
    return Box("stbl", stbl);
}

Bytes Trak(const TrackPlan& t, const Mp4FixtureOptions& o) {
    Bytes tkhd;
    U32(&tkhd, 0);  // creation
    U32(&tkhd, 0);  // modification
    U32(&tkhd, t.id);
    U32(&tkhd, 0);  // reserved
    // This duration is in the movie's timescale and the one in mdhd in the track's own; both
    // headers get o.timescale, so the same number serves.
    U32(&tkhd, static_cast<uint32_t>(t.frames->size()) * o.delta);
    tkhd.resize(tkhd.size() + 16, 0);  // reserved, layer, group, volume, reserved
    Matrix(&tkhd);
    // 16.16 fixed point: a width of 176 is stored as 0x00b00000.
    U32(&tkhd, static_cast<uint32_t>(t.width) << 16);
    U32(&tkhd, static_cast<uint32_t>(t.height) << 16);
    Bytes mdhd;
    U32(&mdhd, 0);
    U32(&mdhd, 0);
    U32(&mdhd, o.timescale);
    U32(&mdhd, static_cast<uint32_t>(t.frames->size()) * o.delta);
    U32(&mdhd, 0);
    Bytes hdlr;
    U32(&hdlr, 0);
    Tag(&hdlr, t.video ? "vide" : "soun");
    hdlr.resize(hdlr.size() + 12, 0);
    hdlr.push_back(0);
    Bytes minf = SampleTables(t, o);
    Bytes mdia;
    Append(&mdia, FullBox("mdhd", 0, mdhd));
    Append(&mdia, FullBox("hdlr", 0, hdlr));
    Append(&mdia, Box("minf", minf));
    Bytes trak;
    // Flags 3 mark the track as enabled and used in the movie.
    Append(&trak, FullBox("tkhd", 3, tkhd));
    if (o.edit_list) {
        Bytes elst;
        U32(&elst, 1);
        U32(&elst, static_cast<uint32_t>(t.frames->size()) * o.delta);
        U32(&elst, o.delta);  // starts one frame in
        U32(&elst, 0x00010000);
        Append(&trak, Box("edts", FullBox("elst", 0, elst)));
    }
    Append(&trak, Box("mdia", mdia));
    return Box("trak", trak);
}

}  // namespace

std::vector<uint8_t> MakeMp4(const std::vector<std::vector<uint8_t>>& frames,
                             const std::vector<bool>& keys, int width, int height,
                             const Mp4FixtureOptions& o) {
    const std::vector<Bytes> sound = {Bytes(7, 0x55), Bytes(5, 0xaa)};
    std::vector<TrackPlan> tracks;
    if (o.audio_track_first)
        tracks.push_back({1, false, "mp4a", 0, 0, &sound, {}, {}});
    tracks.push_back({o.audio_track_first ? 2u : 1u, true, "QVH3", width, height, &frames, keys, {}});

    // mdat's body: every track's frames, chunk after chunk.
    Bytes media;
    // Chunk starts counted from the beginning of mdat's body, as its place in the file is not
    // known yet.
    std::vector<std::vector<uint64_t>> relative(tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        const std::vector<Bytes>& f = *tracks[t].frames;
        for (size_t i = 0; i < f.size(); ++i) {
            // Has to open chunks just where stsc says: 7 frames at 3 per chunk record offsets at
            // frames 0, 3 and 6, matching two full chunks and a rest.
            if (i % o.samples_per_chunk == 0)
                relative[t].push_back(media.size());
            Append(&media, f[i]);
        }
    }
    Bytes ftyp;
    Tag(&ftyp, "isom");
    U32(&ftyp, 0x200);
    Tag(&ftyp, "isom");
    Tag(&ftyp, "mp41");
    const Bytes ftyp_box = Box("ftyp", ftyp);
    // The large form stores 1 as the 32-bit size and adds a 64-bit size after the type.
    const size_t mdat_header = o.large_mdat ? 16 : 8;

    // moov's size does not depend on the offsets it holds: make it once to
    // learn where mdat's body begins, then again with the offsets.
    auto make_moov = [&](uint64_t media_at) {
        Bytes moov;
        Bytes mvhd;
        U32(&mvhd, 0);  // creation
        U32(&mvhd, 0);  // modification
        U32(&mvhd, o.timescale);
        U32(&mvhd, static_cast<uint32_t>(frames.size()) * o.delta);
        U32(&mvhd, 0x00010000);  // rate 1.0
        U16(&mvhd, 0x0100);      // volume 1.0
        mvhd.resize(mvhd.size() + 10, 0);
        Matrix(&mvhd);
        mvhd.resize(mvhd.size() + 24, 0);
        U32(&mvhd, static_cast<uint32_t>(tracks.size()) + 1);  // next track ID
        Append(&moov, FullBox("mvhd", 0, mvhd));
        for (size_t t = 0; t < tracks.size(); ++t) {
            // The lambda runs twice on the same tracks; without the clear, the second moov would
            // hold both sets of offsets and grow.
            tracks[t].chunk_offsets.clear();
            for (uint64_t r : relative[t])
                tracks[t].chunk_offsets.push_back(media_at + r);
            Append(&moov, Trak(tracks[t], o));
        }
        return Box("moov", moov);
    };
    size_t moov_size = make_moov(0).size();
    // ftyp takes 24 bytes, so with moov last and the short header the media begins at 32.
    uint64_t media_at = ftyp_box.size() + mdat_header + (o.moov_first ? moov_size : 0);
    Bytes moov = make_moov(media_at);
    Bytes mdat;
    if (o.large_mdat) {
        U32(&mdat, 1);
        Tag(&mdat, "mdat");
        U64(&mdat, 16 + media.size());
    } else {
        U32(&mdat, static_cast<uint32_t>(8 + media.size()));
        Tag(&mdat, "mdat");
    }
    Append(&mdat, media);
    Bytes file = ftyp_box;
    if (o.moov_first)
        Append(&file, moov);
    Append(&file, mdat);
    if (!o.moov_first)
        Append(&file, moov);
    return file;
}

// Each frame lasts scale / rate seconds, for example 1001 / 30000. All frames go in a single
// chunk; without frames the chunk size is 1, because SampleTables divides by it.
std::vector<uint8_t> MakeMp4(int width, int height, uint32_t rate, uint32_t scale,
                             const std::vector<Mp4Frame>& frames) {
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<bool> keys;
    for (const Mp4Frame& f : frames) {
        bytes.push_back(f.bytes);
        keys.push_back(f.key);
    }
    Mp4FixtureOptions options;
    options.timescale = rate;
    options.delta = scale;
    options.samples_per_chunk = frames.empty() ? 1 : static_cast<uint32_t>(frames.size());
    return MakeMp4(bytes, keys, width, height, options);
}

}  // namespace qvtest
