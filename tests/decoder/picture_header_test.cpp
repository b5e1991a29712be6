// The picture layer: start code, version, sizes, extra information and the
// error left pending by truncated headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "decoder/PictureHeader.h"
#include "tests/support/BitWriter.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Feeds hand-built bit strings to the picture-header parser and checks the fields it stores, the
// bit where it stops and the error it leaves in the fifo. The fixture opens a fresh fifo for a
// test and lends it to decoder_, so the direct parser calls and the GetFrameAttributes calls share
// one reader state. Start builds the first 22 bits, the tests append the rest, and ExpectParsed
// compares a whole result. A return value of 12 means the header was refused, whereas a header
// that merely runs out of bits returns 0 and shows up as a pending fifo error.
class PictureHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenFifo(alloc_.get(), &fifo_);
        ASSERT_NE(fifo_, nullptr);
        decoder_.fifo = fifo_;
    }
    void TearDown() override { CloseFifo(fifo_); }
    int Parse(std::vector<uint8_t>& data, Picture_t* picture) {
        return ParseFrameStart(fifo_, data.data(), static_cast<unsigned>(data.size()), picture);
    }
    CountingAllocator alloc_;
    fifo_t* fifo_ = nullptr;
    DecodeInstance_t decoder_{};
};

// The 17-bit value 1 is sixteen zero bits and then a one. The writer stops at bit 22, inside the
// third byte, so the next Put goes on from there without alignment.
BitWriter Start(unsigned version) {
    BitWriter w;
    w.Put(1, 17).Put(version, 5);
    return w;
}

// What a parse must give: the picture's fields, then where the reader
// stopped and the error it left pending.
struct Parsed {
    int version, temporal_ref, width, height, padded_width, padded_height;
    int type, deblocking, quant;
    // Counted from the first bit of the data, start code included. A plain header ends at 42, not
    // at the 48 bits of its six bytes.
    size_t end_bits;
    int error;
};

void ExpectParsed(const Picture_t& p, fifo_t* fifo, const Parsed& want, const char* what,
                  unsigned code = 0) {
    EXPECT_EQ(p.version, want.version) << what << " " << code;
    EXPECT_EQ(p.temporal_ref, want.temporal_ref) << what << " " << code;
    EXPECT_EQ(p.width, want.width) << what << " " << code;
    EXPECT_EQ(p.height, want.height) << what << " " << code;
    EXPECT_EQ(p.padded_width, want.padded_width) << what << " " << code;
    EXPECT_EQ(p.padded_height, want.padded_height) << what << " " << code;
    EXPECT_EQ(p.picture_type, want.type) << what << " " << code;
    EXPECT_EQ(p.deblocking_flag, want.deblocking) << what << " " << code;
    EXPECT_EQ(p.quant, want.quant) << what << " " << code;
    EXPECT_EQ(fifo->bit_pos, want.end_bits) << what << " " << code;
    EXPECT_EQ(GetLastFifoError(fifo), want.error) << what << " " << code;
}

// The bits read as start code 1, version 0, temporal reference 0, size code 011 = 3 for 176x144,
// type 0, deblocking 0, quantiser 01010 = 10 and a closing 0 flag. That is 17 + 5 + 8 + 3 + 2 + 1
// + 5 + 1 = 42 bits, and the last six are padding.
TEST_F(PictureHeaderTest, ExampleHeaderOf42Bits) {
    std::vector<uint8_t> data = {0x00, 0x00, 0x80, 0x01, 0x85, 0x00};
    Picture_t p;
    ASSERT_EQ(Parse(data, &p), 0);
    ExpectParsed(p, fifo_, {0, 0, 176, 144, 176, 144, 0, 0, 10, 42, 0}, "42 bits");
}

TEST_F(PictureHeaderTest, RefusedStarts) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    // In the second case the one bit comes a place too early, so the first 17 bits read as 3. The
    // other long cases carry enough bits for a full header, so it is the version or the size code
    // that gets them refused, not their length.
    std::vector<Case> cases = {
        {"two bytes", {0x00, 0x00}},
        {"start code not 1", {0x00, 0x01, 0x80, 0x01, 0x85, 0x00}},
        {"version 2", Start(2).Put(0, 26).Take()},
        {"version 31", Start(31).Put(0, 26).Take()},
        {"size code 7", Start(0).Put(0, 8).Put(7, 3).Put(0, 9).Take()},
    };
    for (auto& c : cases) {
        Picture_t p;
        EXPECT_EQ(Parse(c.data, &p), 12) << c.name;
    }
}

TEST_F(PictureHeaderTest, ThreeByteFrame) {
    // Start code, version 0 and 2 bits: only the picture type fits.
    std::vector<uint8_t> data = Start(0).Put(3, 2).Take();
    ASSERT_EQ(data.size(), 3u);
    Picture_t p;
    // The 8-bit temporal reference does not fit in the two bits left, and the failed read does not
    // move the reader. The later 2-bit read of the type therefore still finds them and gives 3,
    // ending at bit 24.
    ASSERT_EQ(Parse(data, &p), 0);
    // What the header could not hold stays as the parse cleared it.
    ExpectParsed(p, fifo_, {0, 0, 0, 0, 0, 0, 3, 0, 0, 24, 4}, "three bytes");
}

TEST_F(PictureHeaderTest, SizeCodes) {
    struct Case {
        unsigned code;
        unsigned coded_bits;  // 0: no explicit size
        int width, height, padded_width, padded_height;
    };
    // Padded sizes are rounded up to a multiple of 16: 200x150 becomes 208x160 and 65535 becomes
    // 65536. An explicit 0x0 is accepted and stays 0 after padding.
    const Case cases[] = {
        {0, 8, 0, 0, 0, 0},           {0, 8, 255, 255, 256, 256},
        {1, 16, 200, 150, 208, 160},  {1, 16, 65535, 1, 65536, 16},
        {2, 0, 352, 288, 352, 288},   {3, 0, 176, 144, 176, 144},
        {4, 0, 128, 96, 128, 96},     {5, 0, 320, 240, 320, 240},
        {6, 0, 160, 120, 160, 128},
    };
    for (const Case& c : cases) {
        BitWriter w = Start(1);
        w.Put(0x5A, 8).Put(c.code, 3);
        if (c.coded_bits)
            w.Put(static_cast<uint32_t>(c.width), c.coded_bits)
                .Put(static_cast<uint32_t>(c.height), c.coded_bits);
        w.Put(2, 2).Put(1, 1).Put(17, 5).Put(0, 1);
        // The parser must stop at this bit, not at the end of the last byte: 42 for a fixed size,
        // 58 with two 8-bit dimensions, 74 with two 16-bit ones.
        const size_t header_bits = w.bits();
        std::vector<uint8_t> data = w.Take();
        Picture_t p;
        ASSERT_EQ(Parse(data, &p), 0) << c.code;
        ExpectParsed(p, fifo_,
                     {1, 0x5A, c.width, c.height, c.padded_width, c.padded_height, 2, 1, 17,
                      header_bits, 0},
                     "size code", c.code);
    }
}

TEST_F(PictureHeaderTest, ExtraInformation) {
    struct Case {
        const char* name;
        std::vector<uint32_t> tail;  // pairs of value, bits after the quantiser
        unsigned end_bits;           // expected bit_pos after the header
        int error;
    };
    // The first flag is bit 41. A 1 announces eight bits and another flag, so one extra byte ends
    // at 42 + 9. When the extra byte is cut short the reader moves on to the end of the valid
    // bits, 45, unlike a header field that does not fit.
    const Case cases[] = {
        {"flag 1, 8 bits, flag 0", {1, 1, 0xAA, 8, 0, 1}, 42 + 9, 0},
        {"two extra bytes", {1, 1, 0xAA, 8, 1, 1, 0x55, 8, 0, 1}, 42 + 18, 0},
        {"ends after the quantiser", {}, 41, 4},
        {"ends after a 1 flag", {1, 1}, 42, 4},
        {"extra byte cut short", {1, 1, 0x7, 3}, 42 + 3, 4},
    };
    for (const Case& c : cases) {
        BitWriter w = Start(0);
        w.Put(0, 8).Put(3, 3).Put(0, 2).Put(0, 1).Put(10, 5);
        for (size_t i = 0; i < c.tail.size(); i += 2)
            w.Put(c.tail[i], c.tail[i + 1]);
        std::vector<uint8_t> data = w.Take();
        // The reader ends exactly where the writer did, not at the byte.
        SetFifoBuffer(fifo_, data.data(), static_cast<int>(data.size()),
                      static_cast<unsigned>(w.bits()), 22);
        Picture_t p{};
        // Called without ParseFrameStart, so the buffer was set to begin at bit 22, just past the
        // 17-bit start code and the 5-bit version.
        ASSERT_EQ(GetPictureHeader(fifo_, &p), 0) << c.name;
        EXPECT_EQ(p.quant, 10) << c.name;
        EXPECT_EQ(fifo_->bit_pos, c.end_bits) << c.name;
        EXPECT_EQ(GetLastFifoError(fifo_), c.error) << c.name;
    }
}

TEST_F(PictureHeaderTest, HeaderEndingRightAfterQuantiser) {
    // 17 + 5 + 8 + 3 + 2 + 1 + 5 = 41 bits; make the data end exactly there
    // by giving the reader 41 valid bits.
    std::vector<uint8_t> data = Start(0).Put(0, 8).Put(3, 3).Put(1, 2).Put(0, 1).Put(9, 5).Take();
    Picture_t p;
    std::memset(&p, 0, sizeof p);
    SetFifoBuffer(fifo_, data.data(), static_cast<int>(data.size()), 41, 22);
    // Succeeds although the flag after the quantiser is missing; the fields already read stay
    // valid and the shortage is visible in the fifo's error.
    ASSERT_EQ(GetPictureHeader(fifo_, &p), 0);
    EXPECT_EQ(p.quant, 9);
    EXPECT_EQ(p.picture_type, 1);
    EXPECT_EQ(GetLastFifoError(fifo_), kFifoOutOfBits);
}

TEST_F(PictureHeaderTest, FrameAttributes) {
    std::vector<uint8_t> data = Start(0).Put(0, 8).Put(1, 3).Put(200, 16).Put(150, 16)
                                    .Put(1, 2).Put(0, 1).Put(5, 5).Put(0, 1).Take();
    unsigned type = 99, width = 0, height = 0;
    ASSERT_EQ(GetFrameAttributes(&decoder_, data.data(), static_cast<unsigned>(data.size()),
                                 &type, &width, &height), 0);
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 150u);
    // A caller may pass null for outputs it does not want; the result is the same.
    EXPECT_EQ(GetFrameAttributes(&decoder_, data.data(), static_cast<unsigned>(data.size()),
                                 nullptr, nullptr, nullptr), 0);
    std::vector<uint8_t> bad = {0, 0, 0, 0};
    type = 7;
    // The start code reads as 0, so the call is refused and the caller's type keeps its 7.
    EXPECT_EQ(GetFrameAttributes(&decoder_, bad.data(), 4, &type, &width, &height), 12);
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(GetFrameAttributes(&decoder_, bad.data(), 4, nullptr, nullptr, nullptr), 12);
}

TEST_F(PictureHeaderTest, TruncatedAttributesLeaveErrorPending) {
    std::vector<uint8_t> data = Start(0).Put(0, 2).Take();
    // Starts at 1 so that the 0 expected below proves that the width was written even though the
    // header ended before the size.
    unsigned width = 1;
    ASSERT_EQ(GetFrameAttributes(&decoder_, data.data(), 3, nullptr, &width, nullptr), 0);
    EXPECT_EQ(width, 0u);
    // Nothing consumed the error: it is still there for the next frame.
    EXPECT_EQ(fifo_->error, kFifoOutOfBits);
}

}  // namespace
