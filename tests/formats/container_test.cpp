// The container writers and readers: the sample's frames written as IVF,
// Matroska and AVI, and MP4 files made by hand, read back to the same bytes,
// times and key-frame flags; damaged files refused, never read outside the
// bytes they have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteIo.h"
#include "formats/Container.h"
#include "formats/ContainerWriter.h"
#include "tests/support/IvfStream.h"
#include "tests/support/Mp4Fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

using Stream = qvtest::IvfStream;

// Builds container files in memory from the frames of one sample stream and reads them back
// through the sniffing, demuxing and track-choosing functions. Write goes through the library's
// writers, while MP4 files come from the test fixture. ExpectStream checks an intact file against
// the stream it was made from; ExpectSafe and DamageIsNamed work on damaged copies, the first for
// bounds and the second for the error text. The AVI output tests replace the sink to reach
// conditions that a plain memory buffer would not give.
Stream Sample() { return qvtest::ReadIvfStream(QV_SOURCE_DIR "/samples/astronaut.ivf"); }

// The rate of 25 pictures a second is what the expected times rest on: one frame lasts 1/25 s, or
// 40000000 ns in Matroska. `vfw` matters for Matroska alone.
Bytes Write(qv::ContainerFormat format, const Stream& s, bool vfw = false) {
    qv::VideoStreamInfo info;
    info.rate = 25;
    info.scale = 1;
    info.matroska_vfw = vfw;
    return qvtest::StoreIvfStream(format, s, info);
}

// Reads `file` as `kind` and checks its chosen track against the stream.
void ExpectStream(const Bytes& file, qv::FileKind kind, const Stream& s, uint64_t frame_ticks,
                  const std::string& name) {
    ASSERT_EQ(qv::SniffFileKind(file.data(), file.size()), kind) << name;
    qv::Demuxed demuxed;
    std::string error;
    ASSERT_TRUE(qv::Demux(kind, file.data(), file.size(), &demuxed, &error)) << name << ": " << error;
    // A file may hold several tracks, so the index comes from the chooser; a negative value means
    // that no track fits.
    int chosen = qv::ChooseStreamTrack(demuxed, file.data(), file.size());
    ASSERT_GE(chosen, 0) << name;
    const qv::ContainerTrack& track = demuxed.tracks[static_cast<size_t>(chosen)];
    EXPECT_TRUE(track.video) << name;
    EXPECT_EQ(track.width, s.header.width) << name;
    EXPECT_EQ(track.height, s.header.height) << name;
    // Fatal, because the loop below indexes the track's frames by the stream's count.
    ASSERT_EQ(track.frames.size(), s.frames.size()) << name;
    for (size_t i = 0; i < s.frames.size(); ++i) {
        const qv::ContainerFrame& f = track.frames[i];
        // Checked before the bytes are copied: building iterators past the end of the file would
        // be undefined behaviour.
        ASSERT_LE(f.offset + f.size, file.size()) << name;
        EXPECT_EQ(Bytes(file.begin() + static_cast<ptrdiff_t>(f.offset),
                        file.begin() + static_cast<ptrdiff_t>(f.offset + f.size)),
                  s.frames[i])
            << name << " frame " << i;
        EXPECT_EQ(f.key, s.keys[i]) << name << " frame " << i;
        // Times start at 0 and grow evenly in the container's own unit. AVI counts frames, so
        // frame 3 is at 3; in Matroska it is at 120000000.
        EXPECT_EQ(static_cast<uint64_t>(f.time), frame_ticks * i) << name << " frame " << i;
    }
}

TEST(Containers, WrittenFramesReadBackWithTimesAndKeyFlags) {
    const Stream s = Sample();
    ASSERT_GT(s.frames.size(), 10u);
    ExpectStream(Write(qv::ContainerFormat::kAvi, s), qv::FileKind::kAvi, s, 1, "avi");
    // Matroska support may be absent from a build, and its checks are then left out.
    if (qv::MatroskaAvailable()) {
        const Bytes mkv = Write(qv::ContainerFormat::kMatroska, s);
        ExpectStream(mkv, qv::FileKind::kMatroska, s, 40000000, "mkv");
        ExpectStream(Write(qv::ContainerFormat::kMatroska, s, true), qv::FileKind::kMatroska, s,
                     40000000, "mkv, VFW form");
        // Cues (for seeking) and the duration (Info's 0x4489) are written.
        auto holds = [&mkv](const std::string& id) {
            const Bytes needle(id.begin(), id.end());
            // Looks for the raw id bytes anywhere in the file, without parsing it. The ids below
            // contain no zero byte, so the literals turn into strings at full length.
            return std::search(mkv.begin(), mkv.end(), needle.begin(), needle.end()) != mkv.end();
        };
        EXPECT_TRUE(holds("\x1c\x53\xbb\x6b")) << "no Cues";
        EXPECT_TRUE(holds("\x44\x89")) << "no Duration";
        qv::Demuxed demuxed;
        std::string error;
        const Bytes vfw = Write(qv::ContainerFormat::kMatroska, s, true);
        ASSERT_TRUE(qv::DemuxMatroska(vfw.data(), vfw.size(), &demuxed, &error)) << error;
        // In the VFW form the codec is reported as the stream's four-character code.
        EXPECT_EQ(demuxed.tracks[0].codec, "QVH3");
    }
    Bytes ivf = Write(qv::ContainerFormat::kIvf, s);
    // For IVF just the kind is checked here; the frames are not demuxed again.
    EXPECT_EQ(qv::SniffFileKind(ivf.data(), ivf.size()), qv::FileKind::kIvf);
}

TEST(Containers, Mp4SampleTablesInEveryLayout) {
    const Stream s = Sample();
    struct Case {
        const char* name;
        qvtest::Mp4FixtureOptions options;
        bool note;
    };
    qvtest::Mp4FixtureOptions base;
    std::vector<Case> cases = {{"moov after mdat", base, false}};
    // Every variant starts from a new copy of `base`, so the changes do not add up from one case
    // to the next.
    auto with = [&](const char* name, auto change, bool note = false) {
        qvtest::Mp4FixtureOptions o = base;
        change(&o);
        cases.push_back({name, o, note});
    };
    with("moov first", [](qvtest::Mp4FixtureOptions* o) { o->moov_first = true; });
    with("64-bit mdat size", [](qvtest::Mp4FixtureOptions* o) { o->large_mdat = true; });
    with("64-bit chunk offsets", [](qvtest::Mp4FixtureOptions* o) { o->co64 = true; });
    with("one sample a chunk", [](qvtest::Mp4FixtureOptions* o) { o->samples_per_chunk = 1; });
    // The chooser has to pass over the first track here, so a reader that took track 0 would fail.
    with("sound track first", [](qvtest::Mp4FixtureOptions* o) { o->audio_track_first = true; });
    // The frame times are still expected to run from 0 in even steps, so the edit list must lead
    // to a note and must not shift them.
    with("edit list", [](qvtest::Mp4FixtureOptions* o) { o->edit_list = true; }, true);
    for (const Case& c : cases) {
        Bytes file = qvtest::MakeMp4(s.frames, s.keys, s.header.width, s.header.height, c.options);
        ExpectStream(file, qv::FileKind::kMp4, s, c.options.delta, c.name);
        qv::Demuxed demuxed;
        std::string error;
        // Demuxed a second time for the notes, because ExpectStream keeps its own result to
        // itself.
        ASSERT_TRUE(qv::DemuxMp4(file.data(), file.size(), &demuxed, &error)) << error;
        EXPECT_EQ(!demuxed.notes.empty(), c.note) << c.name;
    }
}

TEST(Containers, TrackChoiceLooksAtTheFirstFrameNotTheCodec) {
    const Stream s = Sample();
    Bytes file = qvtest::MakeMp4(s.frames, s.keys, s.header.width, s.header.height);
    qv::Demuxed demuxed;
    std::string error;
    ASSERT_TRUE(qv::DemuxMp4(file.data(), file.size(), &demuxed, &error));
    // Changes the parsed track and not the file, whose first frame still holds a picture; the
    // choice must therefore stay the same.
    demuxed.tracks[0].codec = "avc1";
    EXPECT_EQ(qv::ChooseStreamTrack(demuxed, file.data(), file.size()), 0);
    demuxed.tracks[0].frames[0].offset = 0;  // ftyp: no picture
    EXPECT_EQ(qv::ChooseStreamTrack(demuxed, file.data(), file.size()), -1);
}

// Every cut of a file, and every byte of its first part set to 0xff and to
// 0, is refused with a reason or read to frames inside the bytes there are.
void ExpectSafe(qv::FileKind kind, const Bytes& good, const std::string& name) {
    // Returns true if the file was read and false if it was refused, so the caller can count
    // refusals. A refusal without an error text is itself a failure.
    auto check = [&](const Bytes& bytes, const std::string& what) {
        qv::Demuxed demuxed;
        std::string error;
        if (!qv::Demux(kind, bytes.data(), bytes.size(), &demuxed, &error)) {
            EXPECT_FALSE(error.empty()) << name << " " << what;
            return false;
        }
        for (const qv::ContainerTrack& t : demuxed.tracks)
            for (const qv::ContainerFrame& f : t.frames)
                EXPECT_LE(f.offset + f.size, bytes.size()) << name << " " << what;
        return true;
    };
    size_t refused = 0;
    // Gives at most 97 cuts whatever the size, and the added 1 keeps the step above 0 for files
    // under 97 bytes. A file of 970 bytes gets a step of 11 and 89 cuts, the first of them at 0,
    // an empty file.
    const size_t step = good.size() / 97 + 1;
    for (size_t cut = 0; cut < good.size(); cut += step)
        refused += !check(Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)),
                          "cut at " + std::to_string(cut));
    // One refusal is enough, since a cut file may still be readable up to the cut.
    EXPECT_GT(refused, 0u) << name << ": no cut was refused";
    for (size_t at = 0; at < 400 && at < good.size(); ++at)
        for (uint8_t value : {uint8_t{0xff}, uint8_t{0}}) {
            // Each trial damages a new copy, so one byte differs at most. The result of check is
            // ignored, because some fields can change without making the file unreadable.
            Bytes bad = good;
            bad[at] = value;
            check(bad, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
}

TEST(Containers, DamagedFilesAreRefusedOrReadInBounds) {
    Stream s = Sample();
    // Frames and key flags are parallel lists and are cut together. The sample must have at least
    // 12 frames, or resize would append empty ones.
    s.frames.resize(12);
    s.keys.resize(12);
    ExpectSafe(qv::FileKind::kAvi, Write(qv::ContainerFormat::kAvi, s), "avi");
    ExpectSafe(qv::FileKind::kMp4, qvtest::MakeMp4(s.frames, s.keys, 352, 288), "mp4");
    if (qv::MatroskaAvailable())
        ExpectSafe(qv::FileKind::kMatroska, Write(qv::ContainerFormat::kMatroska, s), "mkv");
}

// AVI stores numbers with the low byte first, MP4 with the high byte first. 1000 is 0x3e8, written
// as e8 03 00 00 or 00 00 03 e8. The caller must make sure that four bytes exist from `at` on.
void Put32(Bytes* b, size_t at, uint32_t v, bool big_endian) {
    for (int i = 0; i < 4; ++i)
        (*b)[at + static_cast<size_t>(i)] =
            static_cast<uint8_t>(v >> (big_endian ? 24 - 8 * i : 8 * i));
}

// Returns the first match, wherever it lies. Writing the bound as i + 4 <= size avoids the
// unsigned wrap that size - 4 would give for a file under four bytes. A missing tag fails the
// test, and the 0 returned just lets it run on.
size_t Find(const Bytes& b, const char* tag) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(b.data() + i, tag, 4) == 0)
            return i;
    ADD_FAILURE() << tag << " not found";
    return 0;
}

TEST(Containers, DamageIsNamed) {
    Stream s = Sample();
    s.frames.resize(6);
    s.keys.resize(6);
    const Bytes avi = Write(qv::ContainerFormat::kAvi, s);
    const Bytes mp4 = qvtest::MakeMp4(s.frames, s.keys, 352, 288);
    struct Case {
        const char* name;
        qv::FileKind kind;
        Bytes bytes;
        const char* message;
    };
    std::vector<Case> cases;
    // `delta` counts from the first letter of the tag. A RIFF chunk has its size right after the
    // tag, so 4 reaches the size.
    auto avi_with = [&](const char* name, const char* tag, int delta, uint32_t value,
                        const char* message) {
        Bytes b = avi;
        Put32(&b, Find(b, tag) + static_cast<size_t>(delta), value, false);
        cases.push_back({name, qv::FileKind::kAvi, b, message});
    };
    auto mp4_with = [&](const char* name, const char* tag, int delta, uint32_t value,
                        const char* message) {
        Bytes b = mp4;
        // An MP4 box has its size before its type, so the size is at delta -4. The cast turns -4
        // into a huge unsigned value, and the addition wraps round to four bytes before the tag.
        Put32(&b, Find(b, tag) + static_cast<size_t>(delta), value, true);
        cases.push_back({name, qv::FileKind::kMp4, b, message});
    };
    cases.push_back({"avi cut short", qv::FileKind::kAvi, Bytes(avi.begin(), avi.end() - 20),
                     "truncated AVI file"});
    avi_with("avi chunk past its list", "00dc", 4, 0x7fffffff, "runs past the end");
    // 24 bytes after the stream type lies the rate field of the stream header; the scale of 1
    // before it stays, hence 0/1 in the message.
    avi_with("avi zero rate", "vids", 24, 0, "has rate 0/1");
    // Eight bytes skip the index chunk's own header and eight more the tag and flags of its first
    // entry, which leads to that entry's offset.
    avi_with("avi index of other chunks", "idx1", 8 + 8, 0x1000, "does not describe");
    // Six frames make six entries of 16 bytes. Claiming seven makes the index 112 bytes long
    // instead of 96, one entry past what was written.
    avi_with("avi index longer than movi", "idx1", 4, 16 * 7, "runs past the end");
    mp4_with("mp4 box past its parent", "moov", -4, 0x7ffffff0, "does not fit its parent");
    // After the type come four bytes of version and flags, then the common sample size at 8 and
    // the sample count at 12.
    mp4_with("mp4 absurd sample count", "stsz", 12, 0x7fffffff, "stsz claims");
    mp4_with("mp4 absurd chunk count", "stco", 8, 0x40000000, "more than its");
    mp4_with("mp4 chunk offset past the end", "stco", 12, 0x7ffffff0, "past the end of the file");
    // MP4 numbers chunks and samples from 1, so a 0 in the first entry of stsc, or of stss below,
    // names nothing.
    mp4_with("mp4 run of chunk 0", "stsc", 12, 0, "stsc run 0");
    mp4_with("mp4 key frame 0", "stss", 12, 0, "stss names sample 0");
    // A box header alone takes 8 bytes, so a size of 4 cannot even cover itself.
    mp4_with("mp4 zero-sized box header", "stbl", -4, 4, "does not fit its parent");
    mp4_with("mp4 no timescale", "mdhd", 16, 0, "no timescale");
    {
        // Many samples of one size: the count is held to what the file has
        // room for before anything is allocated for them.
        Bytes b = mp4;
        // A nonzero size at 8 means that all samples share it and no table of sizes follows.
        // 100000 samples of 1000 bytes claim 100 MB, far more than the file has.
        Put32(&b, Find(b, "stsz") + 8, 1000, true);
        Put32(&b, Find(b, "stsz") + 12, 100000, true);
        cases.push_back({"mp4 samples of one size past the file", qv::FileKind::kMp4, b,
                         "more than the file holds"});
    }
    // Works because the fixture's default layout puts moov after mdat. The cut falls four bytes
    // before the tag, so the box's size field goes as well.
    cases.push_back({"mp4 without moov", qv::FileKind::kMp4,
                     Bytes(mp4.begin(), mp4.begin() + static_cast<ptrdiff_t>(Find(mp4, "moov") - 4)),
                     "no moov box"});
    for (const Case& c : cases) {
        qv::Demuxed demuxed;
        std::string error;
        EXPECT_FALSE(qv::Demux(c.kind, c.bytes.data(), c.bytes.size(), &demuxed, &error)) << c.name;
        // Matching part of the text shows that the file was refused for the damage done to it, not
        // for some other reason.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// A sink that keeps nothing and starts as if `start` bytes were written.
class FarSink : public qv::ByteSink {
public:
    // Starting at a chosen size lets a test come close to the writer's limit without storing a
    // gigabyte.
    explicit FarSink(uint64_t start) : size_(start) {}
    bool Write(const void*, size_t size) override {
        size_ += size;
        return true;
    }
    bool CanPatch() const override { return true; }
    // Reports success and changes nothing, so the writer can go back to fill in sizes; nothing
    // written here can be read back.
    bool Patch(uint64_t, const void*, size_t) override { return true; }
    bool Finish() override { return true; }
    uint64_t size() const override { return size_; }

private:
    uint64_t size_;
};

TEST(Containers, AviOutputStopsAtOneGibibyte) {
    std::unique_ptr<qv::ContainerWriter> writer = qv::CreateAviWriter();
    qv::VideoStreamInfo info;
    info.width = 16;
    info.height = 16;
    // Leaves 2500 bytes. Two frames of 1000 bytes fit as long as headers and index stay within the
    // other 500; a third brings the frames alone to 3000 and must be refused.
    ASSERT_TRUE(writer->Open(std::make_unique<FarSink>(qv::kAviMaxFileSize - 2500), info));
    const Bytes frame(1000, 0);
    EXPECT_TRUE(writer->WriteFrame(frame.data(), frame.size(), true));
    EXPECT_TRUE(writer->WriteFrame(frame.data(), frame.size(), false));
    EXPECT_FALSE(writer->WriteFrame(frame.data(), frame.size(), false));
    EXPECT_NE(writer->error().find("AVI output stops at 1 GiB"), std::string::npos)
        << writer->error();
}

TEST(Containers, AviOutputNeedsASinkItCanGoBackIn) {
    // Differs from MemorySink in CanPatch alone, so the refusal can be put down to that answer. It
    // must come from Open, before any frame is handed over.
    class PipeSink : public qv::MemorySink {
    public:
        using MemorySink::MemorySink;
        bool CanPatch() const override { return false; }
    };
    Bytes bytes;
    std::unique_ptr<qv::ContainerWriter> writer = qv::CreateAviWriter();
    qv::VideoStreamInfo info;
    info.width = 16;
    info.height = 16;
    EXPECT_FALSE(writer->Open(std::make_unique<PipeSink>(&bytes), info));
    EXPECT_NE(writer->error().find("not a pipe"), std::string::npos) << writer->error();
}

TEST(Containers, FirstBytesTellTheKind) {
    // Entries with zero bytes give their length, as a string made from a bare literal would end at
    // the first zero. RIFF alone does not decide: the type at byte 8 must be AVI, so WAVE stays
    // unknown. The ftyp literal is split because the hex escape before it would otherwise take in
    // the letter f.
    struct Case {
        std::string bytes;
        qv::FileKind kind;
    } const cases[] = {
        {std::string("DKIF\0\0 \0QVH3", 12), qv::FileKind::kIvf},
        {"\x1a\x45\xdf\xa3\x01", qv::FileKind::kMatroska},
        {std::string("RIFF\0\0\0\0AVI ", 12), qv::FileKind::kAvi},
        {std::string("RIFF\0\0\0\0WAVE", 12), qv::FileKind::kUnknown},
        {std::string("\0\0\0\x18" "ftypisom", 12), qv::FileKind::kMp4},
        {std::string("\0\0\0\x08" "moov", 8), qv::FileKind::kMp4},
        {"\x89PNG\r\n\x1a\n", qv::FileKind::kPng},
        {"YUV4MPEG2 W2 H2", qv::FileKind::kY4m},
        {"random bytes", qv::FileKind::kUnknown},
        {"", qv::FileKind::kUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv::SniffFileKind(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.kind)
            << c.bytes;
}

}  // namespace
