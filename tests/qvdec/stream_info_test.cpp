// qvdec --info's pieces: the picture-header reader against hand-made headers
// and against the decoder's own header parse on every corpus frame, and the
// stream report on a damaged stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/PictureHeaderInfo.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"
#include "tests/qvdec/QvdecHarness.h"
#include "tests/support/BitWriter.h"
#include "tools/qvdec/FrameSource.h"
#include "tools/qvdec/StreamInspector.h"

namespace qvdec_test {
namespace {

// Writes a header field by field: start code (sixteen zero bits and a one), version, temporal
// reference 7, size code, type, one set flag bit and quantiser. Align pads to a whole byte, so the
// result can go straight to the reader.
std::vector<uint8_t> Header(int version, int size_code, int type, int quant,
                            std::vector<int> extra, bool close = true) {
    BitWriter w;
    w.Put(1, 17).Put(static_cast<uint32_t>(version), 5).Put(7, 8).Put(static_cast<uint32_t>(size_code), 3);
    // Code 0 is followed by its own width and height in 8 bits each, here 40x30. The fixed sizes
    // have no such fields, and writing them there would shift the type and quantiser.
    if (size_code == 0)
        w.Put(40, 8).Put(30, 8);
    w.Put(static_cast<uint32_t>(type), 2).Put(1, 1).Put(static_cast<uint32_t>(quant), 5);
    // Each extra byte follows a 1 bit; a 0 bit in that place ends the header.
    for (int byte : extra)
        w.Put(1, 1).Put(static_cast<uint32_t>(byte), 8);
    if (close)
        w.Put(0, 1);
    return w.Align().Take();
}

TEST(PictureHeaderInfo, ReadsHeadersAndNamesWhatIsWrong) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        const char* reason;
        int width, height, type, version, quant, extra;
    };
    // In the qcif bytes the start code fills bits 0 to 16, and bits 30 to 32 read 011, size code
    // 3, which is 176x144. The quantiser takes bits 36 to 40, 01010, or 10. Dropping the sixth
    // byte leaves 40 bits, one short of the quantiser, so quant stays 0 while the size is already
    // known. With 0x40 as the sixth byte, bit 41 announces an extra byte of which only 6 bits are
    // there, so it is not counted.
    const Case cases[] = {
        {"qcif", {0x00, 0x00, 0x80, 0x01, 0x85, 0x00}, true, "", 176, 144, 0, 0, 10, 0},
        {"custom 8-bit", Header(1, 0, 2, 31, {}), true, "", 40, 30, 2, 1, 31, 0},
        {"extra bytes", Header(0, 2, 1, 4, {0xaa, 0x00, 0xff}), true, "", 352, 288, 1, 0, 4, 3},
        {"empty type", Header(0, 6, 3, 9, {}), true, "", 160, 120, 3, 0, 9, 0},
        {"two bytes", {0x00, 0x00}, false, "no picture start code", 0, 0, -1, 0, 0, 0},
        {"no bytes", {}, false, "empty frame", 0, 0, -1, 0, 0, 0},
        {"no start code", {0x00, 0x01, 0x80, 0x01, 0x85, 0x00}, false, "no picture start code", 0, 0, -1, 0, 0, 0},
        {"version 2", Header(2, 3, 0, 8, {}), false, "version 2 (only 0 and 1 exist)", 0, 0, -1, 2, 0, 0},
        {"size code 7", Header(0, 7, 0, 8, {}), false, "reserved size code 7", 0, 0, -1, 0, 0, 0},
        {"cut inside the quantiser", {0x00, 0x00, 0x80, 0x01, 0x85}, false, "header cut short", 176, 144, 0, 0, 0, 0},
        {"cut inside extra information", {0x00, 0x00, 0x80, 0x01, 0x85, 0x40}, false, "header cut short", 176, 144, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        qv::PictureHeaderInfo info = qv::ReadPictureHeaderInfo(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(info.ok, c.ok) << c.name;
        EXPECT_EQ(info.reason, c.reason) << c.name;
        // A header cut short still reports the fields read before the cut, so those are compared.
        // For the other refusals only ok and reason are checked, and the remaining columns of
        // their rows are not.
        if (!c.ok && info.reason != "header cut short")
            continue;
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        EXPECT_EQ(info.version, c.version) << c.name;
        EXPECT_EQ(info.quant, c.quant) << c.name;
        EXPECT_EQ(info.extra_bytes, c.extra) << c.name;
    }
    // 17 + 5 + 8 + 3 + 2 + 1 + 5 bits, plus the 0 bit that ends the extra information, make 42 of
    // the 48 supplied.
    EXPECT_EQ(qv::ReadPictureHeaderInfo(cases[0].bytes.data(), 6).bits, 42u);
}

// On every frame of the corpus and the sample the reader sees the type and
// size the decoder's own header parse sees.
TEST(PictureHeaderInfo, AgreesWithTheDecoderOnEveryCorpusFrame) {
    IAllocator* allocator = nullptr;
    ASSERT_EQ(CFAllocator_CreateComponentSingleton(&allocator), 0);
    // One context serves frames of all sizes, since only their headers are parsed and nothing is
    // decoded.
    void* context = DecompressOpen(128, 96, allocator);
    ASSERT_NE(context, nullptr);
    std::vector<std::string> streams = {SamplePath()};
    for (const CorpusStream& s : Corpus())
        streams.push_back(s.stream);
    size_t frames = 0;
    for (const std::string& stream : streams) {
        for (std::vector<uint8_t>& frame : ReadIvfFrames(stream)) {
            unsigned type = 0, width = 0, height = 0;
            int parsed = DecompressGetFrameAttributes(context, frame.data(),
                                                      static_cast<unsigned>(frame.size()), &type,
                                                      &width, &height);
            qv::PictureHeaderInfo info = qv::ReadPictureHeaderInfo(frame.data(), frame.size());
            ASSERT_EQ(parsed, 0) << stream;
            EXPECT_TRUE(info.ok) << stream << ": " << info.reason;
            EXPECT_EQ(static_cast<unsigned>(info.type), type) << stream;
            EXPECT_EQ(static_cast<unsigned>(info.width), width) << stream;
            EXPECT_EQ(static_cast<unsigned>(info.height), height) << stream;
            ++frames;
        }
    }
    // Keeps the test from passing on an empty or barely read corpus.
    EXPECT_GT(frames, 100u);
    // The context was opened with this allocator, so it is closed before the allocator is freed.
    DecompressClose(context);
    CFAllocator_FreeComponentSingleton(allocator);
}

// A stream with a frame whose start code is gone and a last frame cut off:
// both are listed, with offsets that walk the file, and the report is not
// clean.
TEST(StreamReport, ListsDamagedFramesWithTheirReasons) {
    Frames frames = {IntraFrame(64, 48), IntraFrame(64, 48, 1), IntraFrame(64, 48, 2)};
    // The second byte lies in the start code's run of zeros. Changing it in place keeps the
    // frame's length, so the later offsets still hold.
    frames[1][1] = 0x55;
    std::string path = TempPath("damaged.ivf");
    WriteIvf(path, frames, 64, 48);
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Takes two bytes off the last frame's data; its length field still gives the full size.
    bytes.resize(bytes.size() - 2);
    WriteBytes(path, bytes);

    std::string error;
    auto source = qvdec::OpenFrameSource(path, &error);
    ASSERT_NE(source, nullptr) << error;
    qvdec::StreamReport report = qvdec::InspectStream(source.get(), path);
    ASSERT_EQ(report.frames.size(), 3u);
    EXPECT_FALSE(qvdec::ReportClean(report));
    // An IVF file header is 32 bytes and each frame header 12; a frame's offset is that of its
    // frame header, not of its data.
    uint64_t offset = 32;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.frames[i].meta.offset, offset) << i;
        EXPECT_EQ(report.frames[i].meta.timestamp, i);
        offset += 12 + frames[i].size();
    }
    EXPECT_TRUE(report.frames[0].header.ok);
    EXPECT_EQ(report.frames[1].header.reason, "no picture start code");
    EXPECT_TRUE(report.frames[2].truncated);
    EXPECT_EQ(report.frames[2].bytes, frames[2].size() - 2);
    std::string text = qvdec::ReportText(report);
    EXPECT_NE(text.find("no picture start code"), std::string::npos) << text;
    EXPECT_NE(text.find("frame data cut short"), std::string::npos) << text;
    std::string json = qvdec::ReportJson(report);
    EXPECT_NE(json.find("\"frame_count\": 3"), std::string::npos) << json;
    EXPECT_NE(json.find("\"error\": \"no picture start code\""), std::string::npos) << json;
    // Frame 1 has no readable size and is left out, while the truncated frame 2 counts because its
    // header is intact.
    EXPECT_NE(json.find("\"sizes\": [{\"size\": \"64x48\", \"frames\": 2}]"), std::string::npos)
        << json;
}

}  // namespace
}  // namespace qvdec_test
