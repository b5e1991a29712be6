// The bit reader: bit order, straddling reads, the end of the data and the
// sticky error.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "decoder/QVBitStream.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/ModelBitReader.h"

namespace {

class BitStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenFifo(alloc_.get(), &fifo_);
        ASSERT_NE(fifo_, nullptr);
    }
    void TearDown() override {
        CloseFifo(fifo_);
        EXPECT_EQ(alloc_.live_blocks(), 0u);
    }
    void Point(std::vector<uint8_t>& data) {
        SetFifoBuffer(fifo_, data.data(), static_cast<int>(data.size()),
                      static_cast<unsigned>(data.size() * 8), 0);
    }
    CountingAllocator alloc_;
    fifo_t* fifo_ = nullptr;
};

TEST_F(BitStreamTest, OpenStartsEmpty) {
    EXPECT_EQ(fifo_->bit_count, 0u);
    EXPECT_EQ(fifo_->bit_pos, 0u);
    EXPECT_EQ(fifo_->error, 0);
    EXPECT_EQ(fifo_->buffer, nullptr);
}

TEST_F(BitStreamTest, OpenFailsCleanly) {
    CountingAllocator failing;
    failing.FailAt(1);
    fifo_t* f = reinterpret_cast<fifo_t*>(1);
    OpenFifo(failing.get(), &f);
    EXPECT_EQ(f, nullptr);
    CloseFifo(nullptr);
}

TEST_F(BitStreamTest, StartCodeReadsAsOne) {
    std::vector<uint8_t> data = {0x00, 0x00, 0x80};
    Point(data);
    EXPECT_EQ(GetFifo(fifo_, 17), 1u);
    EXPECT_EQ(fifo_->bit_pos, 17u);
}

TEST_F(BitStreamTest, StraddlingReadsMatchBitByBit) {
    std::mt19937 rng(7);
    std::vector<uint8_t> data(64);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    auto bit_at = [&](unsigned p) { return (data[p / 8] >> (7 - p % 8)) & 1u; };
    for (unsigned pos = 0; pos < 200; ++pos) {
        for (unsigned n = 1; n <= 25; ++n) {
            Point(data);
            fifo_->bit_pos = pos;
            unsigned expected = 0;
            for (unsigned i = 0; i < n; ++i)
                expected = expected << 1 | bit_at(pos + i);
            ASSERT_EQ(GetFifo(fifo_, n), expected) << pos << " " << n;
            ASSERT_EQ(fifo_->bit_pos, pos + n);
            if (n <= 8) {
                fifo_->bit_pos = pos;
                ASSERT_EQ(GetFifo8(fifo_, n), expected);
            }
        }
    }
    // The example of a read across a 32-bit group: 5 bits at position 30.
    Point(data);
    fifo_->bit_pos = 30;
    unsigned expected = 0;
    for (unsigned i = 30; i < 35; ++i)
        expected = expected << 1 | bit_at(i);
    EXPECT_EQ(GetFifo(fifo_, 5), expected);
    EXPECT_EQ(GetLastFifoError(fifo_), 0);
}

TEST_F(BitStreamTest, ExactEndThenOneMore) {
    std::vector<uint8_t> data = {0xAB, 0xCD};
    Point(data);
    EXPECT_EQ(GetFifo(fifo_, 16), 0xABCDu);
    EXPECT_EQ(fifo_->bit_pos, fifo_->bit_count);
    EXPECT_EQ(GetFifo(fifo_, 1), 0u);
    EXPECT_EQ(fifo_->bit_pos, 16u);
    EXPECT_EQ(GetLastFifoError(fifo_), kFifoOutOfBits);
    EXPECT_EQ(GetLastFifoError(fifo_), 0);
}

TEST_F(BitStreamTest, ShortReadDoesNotMove) {
    std::vector<uint8_t> data = {0xFF};
    Point(data);
    fifo_->bit_pos = 3;
    EXPECT_EQ(GetFifo(fifo_, 6), 0u);
    EXPECT_EQ(fifo_->bit_pos, 3u);
    EXPECT_EQ(GetFifo(fifo_, 5), 0x1Fu);
    // A later good read does not clear the pending error.
    EXPECT_EQ(GetLastFifoError(fifo_), kFifoOutOfBits);
}

TEST_F(BitStreamTest, ErrorSurvivesSetFifoBuffer) {
    std::vector<uint8_t> data = {0x00};
    Point(data);
    GetFifo(fifo_, 9);
    Point(data);
    EXPECT_EQ(fifo_->error, kFifoOutOfBits);
    EXPECT_EQ(GetLastFifoError(fifo_), kFifoOutOfBits);
}

TEST_F(BitStreamTest, WindowPastTheEndReadsZero) {
    // Exactly-sized heap buffers: the sanitizer build catches any load past
    // the last byte.
    for (size_t len = 1; len <= 5; ++len) {
        std::vector<uint8_t> data(len, 0xFF);
        Point(data);
        fifo_->bit_pos = static_cast<uint32_t>(len * 8 - 1);
        EXPECT_EQ(FifoPeek32(fifo_), 0x80000000u) << len;
        EXPECT_EQ(FifoRead1(fifo_), 1u);
        EXPECT_EQ(FifoPeek32(fifo_), 0u);
    }
}

// Runs of reads from every start near the front of buffers of every length
// up to 20 bytes, ending on every bit of their last byte: the cache is
// refilled away from the end, at the end and across it, reads straddle its
// words, and reads past the end fail the same way as the model's. Now and
// then the position is moved without a read, backwards or forwards, as a
// skip or a caller pointing the reader elsewhere does. Every buffer is an
// exact-size heap block, so the sanitizer build sees any load past its end.
TEST_F(BitStreamTest, ReadRunsMatchTheModelToTheEnd) {
    std::mt19937 rng(11);
    for (size_t len = 0; len <= 20; ++len) {
        std::vector<uint8_t> data(len);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        std::unique_ptr<unsigned char[]> exact(new unsigned char[len == 0 ? 1 : len]);
        std::copy(data.begin(), data.end(), exact.get());
        for (unsigned cut = 0; cut < (len == 0 ? 1u : 8u); ++cut) {
            const unsigned count = static_cast<unsigned>(len * 8) - cut;
            for (unsigned start = 0; start <= count && start < 40; ++start) {
                SetFifoBuffer(fifo_, exact.get(), static_cast<int>(len), count, start);
                GetLastFifoError(fifo_);
                ModelBitReader model{data, count, start};
                for (int step = 0; step < 16; ++step) {
                    const unsigned r = static_cast<unsigned>(rng());
                    if (r % 11 == 0) {
                        model.pos = static_cast<unsigned>(rng() % (count + 1));
                        fifo_->bit_pos = model.pos;
                    }
                    const unsigned n = 1 + r % 25;
                    ASSERT_EQ(FifoPeek32(fifo_), model.Window()) << len << " " << model.pos;
                    ASSERT_EQ(GetFifo(fifo_, n), model.Read(n)) << len << " " << n;
                    ASSERT_EQ(fifo_->bit_pos, model.pos);
                    ASSERT_EQ(fifo_->error, model.error);
                }
            }
        }
    }
}

// Where a frame leaves the reader does not matter to the next one: a new
// buffer reads from its own bytes whatever the cache held.
TEST_F(BitStreamTest, NewBufferReadsItsOwnBytes) {
    std::vector<uint8_t> first(16, 0xFF);
    std::vector<uint8_t> second = {0x12, 0x34, 0x56, 0x78, 0x9A};
    Point(first);
    EXPECT_EQ(GetFifo(fifo_, 20), 0xFFFFFu);
    for (unsigned pos : {0u, 4u, 20u}) {
        SetFifoBuffer(fifo_, second.data(), static_cast<int>(second.size()), 40, pos);
        ModelBitReader model{second, 40, pos};
        EXPECT_EQ(GetFifo(fifo_, 12), model.Read(12)) << pos;
    }
}

}  // namespace
