// The encoder's bit writer and picture-header writer, read back with the
// decoder's own bit reader and header parser.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decoder/PictureHeader.h"
#include "decoder/QVBitStream.h"
#include "encoder/BitSink.h"
#include "encoder/PictureHeaderWriter.h"
#include "tests/support/CountingAllocator.h"

namespace {

// Writes bits with the encoder's BitSink and reads them back through the decoder's fifo, first as
// raw fields and then as whole picture headers. Point hands the fifo the bytes together with the
// exact number of valid bits, so the padding of the last byte does not count as data. The header
// tests fix the choice of size code and the bytes of one known header, then send varied headers
// through WritePictureHeader and ParseFrameStart and compare the fields.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenFifo(alloc_.get(), &fifo_);
        ASSERT_NE(fifo_, nullptr);
    }
    void TearDown() override { CloseFifo(fifo_); }
    void Point(std::vector<uint8_t>& data, size_t bits) {
        SetFifoBuffer(fifo_, data.data(), static_cast<int>(data.size()),
                      static_cast<unsigned>(bits), 0);
    }
    CountingAllocator alloc_;
    fifo_t* fifo_ = nullptr;
};

struct Field {
    uint32_t value;
    int bits;
};

TEST_F(ReaderTest, FieldsReadBackAcrossByteAndWordBoundaries) {
    // The widths add up to 122 bits, which take 16 bytes. The zero-width entry must write nothing,
    // and the 21-bit and 32-bit ones are wider than a single read can return.
    const std::vector<Field> fields = {
        {1, 17}, {0, 5},  {0xab, 8}, {5, 3},     {0x1fffff, 21}, {0, 1}, {1, 1},
        {0x3, 2}, {0x7f, 7}, {0x1234, 13}, {0xffffffff, 32}, {0, 0}, {0x155, 9}, {6, 3},
    };
    qvenc::BitSink sink;
    size_t total = 0;
    for (const Field& f : fields) {
        sink.Put(f.value, f.bits);
        total += static_cast<size_t>(f.bits);
    }
    ASSERT_EQ(sink.bits(), total);
    ASSERT_EQ(sink.bytes().size(), (total + 7) / 8);
    std::vector<uint8_t> data = sink.bytes();
    Point(data, total);
    for (const Field& f : fields) {
        if (f.bits == 0)
            continue;
        // The reader takes at most 25 bits at a time.
        uint32_t got = 0;
        // A wide field comes back in pieces, high bits first: 21 bits are read as 16 and then 5,
        // with the first piece shifted left by 5 before the second is merged.
        for (int left = f.bits; left > 0; left -= 16) {
            int n = left > 16 ? 16 : left;
            got = (f.bits > 16 ? got << n : 0) | GetFifo(fifo_, static_cast<unsigned>(n));
        }
        // Shifting a 32-bit value by 32 is undefined in C++, so the full-width mask is written
        // out.
        uint32_t mask = f.bits == 32 ? 0xffffffffu : (1u << f.bits) - 1;
        EXPECT_EQ(got, f.value & mask) << f.bits << "-bit field";
    }
    EXPECT_EQ(fifo_->bit_pos, total);
    EXPECT_EQ(GetLastFifoError(fifo_), 0);
}

TEST_F(ReaderTest, AppendEqualsWritingInPlace) {
    qvenc::BitSink direct, head, tail;
    // Widths run from 1 to 23 and the products wrap modulo 2^32. The first 13 fields take 145
    // bits, so head ends one bit into a byte and Append has to shift the tail's bytes rather than
    // copy them.
    for (int i = 0; i < 40; ++i) {
        uint32_t value = static_cast<uint32_t>(i * 2654435761u);
        int n = 1 + (i * 7) % 23;
        direct.Put(value, n);
        (i < 13 ? head : tail).Put(value, n);
    }
    head.Append(tail);
    EXPECT_EQ(head.bits(), direct.bits());
    EXPECT_EQ(head.bytes(), direct.bytes());
    // The padding of the last byte is zero.
    qvenc::BitSink one;
    one.Put(1, 1);
    EXPECT_EQ(one.bytes(), std::vector<uint8_t>{0x80});
}

TEST(PictureSizeCode, StandardSizesAndCustomFieldWidths) {
    struct Case {
        int width, height, code;
    };
    // A standard size must match in both width and height: 288x352 gets a custom code. Code 0
    // needs both sides to fit in 8 bits, so 255x255 gets 0 while 256x16 and 16x256 get 1.
    const Case cases[] = {
        {352, 288, 2}, {176, 144, 3}, {128, 96, 4}, {320, 240, 5}, {160, 120, 6},
        {288, 352, 1}, {176, 145, 0}, {255, 255, 0}, {256, 16, 1}, {16, 256, 1},
        {1, 1, 0},     {4096, 4096, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvenc::PictureSizeCode(c.width, c.height), c.code) << c.width << "x" << c.height;
}

// The fields left unset must come out as zero bits, since the expected bytes hold version,
// temporal reference, type and deblocking flag all 0.
TEST(PictureHeaderWriter, ExampleHeaderBytes) {
    qvenc::PictureHeaderFields f;
    f.width = 176;
    f.height = 144;
    f.quant = 10;
    qvenc::BitSink sink;
    qvenc::WritePictureHeader(f, &sink);
    EXPECT_EQ(sink.bits(), 42u);
    EXPECT_EQ(sink.bytes(), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x01, 0x85, 0x00}));
}

TEST_F(ReaderTest, HeadersParseBackWithTheDecodersParser) {
    struct Case {
        int version, temporal_ref, width, height, type, deblocking, quant, extra;
    };
    // Temporal reference 300 is more than the 8-bit field holds and must read back as 300 - 256 =
    // 44.
    const Case cases[] = {
        {0, 0, 352, 288, 0, 0, 1, 0},   {1, 255, 176, 144, 1, 1, 31, 0},
        {0, 300, 128, 96, 2, 0, 7, 1},  {1, 9, 320, 240, 3, 0, 12, 3},
        {0, 1, 160, 120, 1, 0, 2, 0},   {1, 2, 33, 17, 0, 0, 8, 0},
        {0, 3, 255, 1, 1, 1, 16, 2},    {1, 4, 300, 20, 2, 0, 9, 0},
        {0, 5, 4096, 4096, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        qvenc::PictureHeaderFields f;
        f.version = c.version;
        f.temporal_ref = c.temporal_ref;
        f.width = c.width;
        f.height = c.height;
        f.type = c.type;
        f.deblocking_flag = c.deblocking;
        f.quant = c.quant;
        for (int i = 0; i < c.extra; ++i)
            f.extra_info.push_back(static_cast<uint8_t>(0xff - i));
        qvenc::BitSink sink;
        qvenc::WritePictureHeader(f, &sink);
        sink.Put(0x2a, 6);  // macroblock data follow right after the header
        std::vector<uint8_t> data = sink.bytes();
        Picture_t p;
        ASSERT_EQ(ParseFrameStart(fifo_, data.data(), static_cast<unsigned>(data.size()), &p), 0)
            << c.width << "x" << c.height;
        EXPECT_EQ(p.version, c.version);
        EXPECT_EQ(p.temporal_ref, c.temporal_ref & 0xff);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.picture_type, c.type);
        EXPECT_EQ(p.deblocking_flag, c.deblocking);
        EXPECT_EQ(p.quant, c.quant);
        // The six bits of 0x2a lie outside the header. For 255x1 with two extra bytes the header
        // takes 42 + 16 + 18 = 76 bits, so the parser must stop there and the next read must
        // return 0x2a intact.
        EXPECT_EQ(fifo_->bit_pos, sink.bits() - 6) << c.width << "x" << c.height;
        EXPECT_EQ(GetFifo(fifo_, 6), 0x2au);
        EXPECT_EQ(GetLastFifoError(fifo_), 0);
    }
}

}  // namespace
