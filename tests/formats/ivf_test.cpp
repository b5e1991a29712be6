// IVF written into memory and read back, and damaged files refused with the
// frames before the damage kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteIo.h"
#include "formats/Ivf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A sink that cannot go back, as a pipe.
class PipeSink : public qv::MemorySink {
public:
    using MemorySink::MemorySink;
    // Refusing to patch leaves the announced frame count in the header, while MemorySink still
    // collects the bytes for reading back.
    bool CanPatch() const override { return false; }
};

// Stamps the frames 0, 10, 20 and so on. The writer takes the sink over, so callers look at the
// result through the vector they gave the sink.
void WriteIvf(const std::vector<Bytes>& frames, std::unique_ptr<qv::ByteSink> sink,
              uint32_t announced = 0) {
    qv::IvfHeader header;
    header.width = 176;
    header.height = 144;
    header.rate = 25;
    header.scale = 1;
    header.frame_count = announced;
    qv::IvfWriter writer;
    EXPECT_TRUE(writer.Open(std::move(sink), header));
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(writer.WriteFrame(frames[i].data(), frames[i].size(), 10 * i));
    EXPECT_TRUE(writer.Close());
}

// The empty middle frame must come back as a frame of its own. The damage test below computes its
// offsets from these sizes of 4, 0 and 5 bytes.
const std::vector<Bytes> kFrames = {{0, 0, 0x80, 1}, {}, {9, 8, 7, 6, 5}};

TEST(Ivf, WrittenFramesReadBackWithTheirTimestampsAndCount) {
    // The patchable sink turns the announced 0 into 3 by the time the writer has closed; the pipe
    // keeps 7 although three frames follow.
    struct Case {
        const char* name;
        bool patchable;
        uint32_t announced;
        uint32_t expected_count;
    } const cases[] = {{"file", true, 0, 3}, {"pipe keeps the announced count", false, 7, 7}};
    for (const Case& c : cases) {
        Bytes bytes;
        std::unique_ptr<qv::ByteSink> sink;
        if (c.patchable)
            sink = std::make_unique<qv::MemorySink>(&bytes);
        else
            sink = std::make_unique<PipeSink>(&bytes);
        WriteIvf(kFrames, std::move(sink), c.announced);
        qv::IvfReader reader;
        ASSERT_TRUE(reader.Open(std::make_unique<qv::MemorySource>(bytes))) << reader.error();
        EXPECT_EQ(reader.header().frame_count, c.expected_count) << c.name;
        EXPECT_EQ(reader.header().width, 176) << c.name;
        EXPECT_EQ(reader.header().rate, 25u) << c.name;
        Bytes frame;
        uint64_t stamp = 0;
        for (size_t i = 0; i < kFrames.size(); ++i) {
            ASSERT_EQ(reader.ReadFrame(&frame, &stamp), qv::IvfStatus::kOk) << c.name;
            EXPECT_EQ(frame, kFrames[i]) << c.name;
            EXPECT_EQ(stamp, 10 * i) << c.name;
        }
        // In the pipe case the header claims 7 frames, yet the fourth read must give kEnd: the
        // data decides where the file ends, not the count.
        EXPECT_EQ(reader.ReadFrame(&frame, &stamp), qv::IvfStatus::kEnd) << c.name;
    }
}

TEST(Ivf, DamagedFilesAreRefusedAfterTheirWholeFrames) {
    Bytes good;
    WriteIvf(kFrames, std::make_unique<qv::MemorySink>(&good));
    auto cut = [&good](size_t size) { return Bytes(good.begin(), good.begin() + size); };
    Bytes huge = good;
    // The offset is 32 for the file header, 12 + 4 for the first frame, 12 for the empty second
    // and 3 into the little-endian size, 63 in all. The size 5 becomes 0x7f000005.
    huge[32 + 16 + 12 + 3] = 0x7f;  // the third frame's size field, top byte
    Bytes other_fourcc = good;
    // Offset 8 is the first letter of the fourcc; the other three stay, so the message must quote
    // 'XVH3'.
    other_fourcc[8] = 'X';
    // Both cuts fall in the third frame: one leaves 5 of its 12 header bytes, the other 3 of its 5
    // data bytes. Where opens is false, only the message is compared.
    struct Case {
        const char* name;
        Bytes bytes;
        bool opens;
        size_t whole_frames;
        qv::IvfStatus last;
        const char* message;
    } const cases[] = {
        {"empty", {}, false, 0, qv::IvfStatus::kError, "truncated IVF file header"},
        {"not IVF", Bytes(40, 'x'), false, 0, qv::IvfStatus::kError, "no DKIF signature"},
        {"other fourcc", other_fourcc, false, 0, qv::IvfStatus::kError, "fourcc 'XVH3'"},
        {"cut in a frame header", cut(32 + 16 + 12 + 5), true, 2, qv::IvfStatus::kTruncated,
         "truncated IVF frame header at frame 2"},
        {"cut in frame data", cut(good.size() - 2), true, 2, qv::IvfStatus::kTruncated,
         "(3 of 5 bytes) at frame 2"},
        {"absurd frame size", huge, true, 2, qv::IvfStatus::kError, "more than the limit"},
    };
    for (const Case& c : cases) {
        qv::IvfReader reader;
        bool opened = reader.Open(std::make_unique<qv::MemorySource>(c.bytes));
        ASSERT_EQ(opened, c.opens) << c.name;
        if (opened) {
            Bytes frame;
            for (size_t i = 0; i < c.whole_frames; ++i)
                ASSERT_EQ(reader.ReadFrame(&frame, nullptr), qv::IvfStatus::kOk) << c.name;
            EXPECT_EQ(reader.ReadFrame(&frame, nullptr), c.last) << c.name;
        }
        EXPECT_NE(reader.error().find(c.message), std::string::npos) << c.name << ": "
                                                                     << reader.error();
    }
}

}  // namespace
