// The encoder's block layer against the decoder's: codes written from the
// code books read back through the decoder's trees, TCOEF events and both
// escape formats through HuffLastRunLevel, and whole blocks reconstructed by
// the encoder equal to what DecompressIntraBlock / DecompressInterBlock make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/DecompressBlock.h"
#include "decoder/H263Decoder.h"
#include "decoder/Huffman.h"
#include "encoder/BlockCoder.h"
#include "encoder/CodeBooks.h"
#include "encoder/ForwardDct.h"
#include "encoder/Quantizer.h"
#include "tests/support/DecoderFixture.h"
#include "tests/support/Xorshift32.h"

namespace {

// Checks that what the encoder's block layer writes is what the decoder reads, and that both
// rebuild the same samples. Codes and run-level events go through a BitSink into the decoder's
// fifo by way of Point, then through the decoder's trees. The block tests transform and quantise a
// block, reconstruct it on the encoder side, write the same levels and compare the decoder's
// output byte for byte. The Quantizer tests need no decoder and pin down rounding, level limits
// and the shortcut that calls a residual empty from its SAD.
class DecoderSide : public DecoderFixture<16, 16> {
protected:
    void Point(std::vector<uint8_t>& data, size_t bits) {
        SetFifoBuffer(dec_->fifo, data.data(), static_cast<int>(data.size()),
                      static_cast<unsigned>(bits), 0);
    }
};

TEST_F(DecoderSide, EveryCodeOfEveryBookDecodesToItsSymbol) {
    const qvenc::EncoderCodeBooks& books = qvenc::CodeBooks();
    CQuorvaneSupport* s = dec_->support;
    struct Book {
        const char* name;
        const qvenc::CodeBook* book;
        const void* tree;
    };
    const Book list[] = {
        {"mcbpc_intra", &books.mcbpc_intra, s->mcbpc_intra_table},
        {"mcbpc_inter", &books.mcbpc_inter, s->mcbpc_inter_table},
        {"cbpy", &books.cbpy, s->cbpy_table},
        {"mvd", &books.mvd, s->mvd_table},
        {"tcoef", &books.tcoef, s->tcoef_table},
    };
    for (const Book& b : list) {
        // Symbols just outside the book on either side must report length 0, which is how a
        // missing code is told from a real one.
        EXPECT_EQ(b.book->Get(b.book->first() - 1).length, 0) << b.name;
        EXPECT_EQ(b.book->Get(b.book->first() + b.book->count()).length, 0) << b.name;
        for (int symbol = b.book->first(); symbol < b.book->first() + b.book->count(); ++symbol) {
            qvenc::VlcCode code = b.book->Get(symbol);
            ASSERT_GT(code.length, 0) << b.name << " " << symbol;
            qvenc::BitSink sink;
            sink.Put(code.code, code.length);
            sink.Put(0x5, 3);  // what follows must not be consumed
            std::vector<uint8_t> data = sink.bytes();
            Point(data, sink.bits());
            // An impossible symbol, so a lookup that reports success without storing a result
            // fails the comparison.
            int decoded = -1000;
            ASSERT_TRUE(HuffLookup(dec_->fifo, b.tree, &decoded)) << b.name << " " << symbol;
            EXPECT_EQ(decoded, symbol) << b.name;
            EXPECT_EQ(dec_->fifo->bit_pos, static_cast<uint32_t>(code.length)) << b.name;
        }
    }
}

struct Event {
    int run;
    int level;
};

// Levels in scan order from events laid out from `start`.
std::vector<int> Layout(int start, const std::vector<Event>& events) {
    std::vector<int> levels(64, 0);
    int p = start;
    for (const Event& e : events) {
        // The run counts the zeros skipped before a level. From start 0, the "table edges" events
        // land at positions 0, 1, 3, 6 and 33. The start, the runs and the number of events must
        // add up to at most 64, or the write leaves the array.
        p += e.run;
        levels[p++] = e.level;
    }
    return levels;
}

TEST_F(DecoderSide, EventsAndEscapesReadBackInBothVersions) {
    struct Case {
        const char* name;
        int version;
        int start;
        std::vector<Event> events;
        int escapes_v0, escapes_short, escapes_long;
    };
    // Version 0 has one escape format, version 1 a short and a long one. The short one still takes
    // 63 and -64, while 64 and -65 need the long one. In "v1 both", level 200 goes long, run 1
    // level 20 and run 58 level 1 go short, and run 0 level 1 has an ordinary code, hence 2 and 1.
    // Events that start at 1 leave position 0 out, as intra blocks do, whose DC is written
    // separately.
    const std::vector<Case> cases = {
        {"single DC", 0, 0, {{0, 1}}, 0, 0, 0},
        {"table edges", 0, 0, {{0, 12}, {0, -12}, {1, 6}, {2, -4}, {26, 1}}, 0, 0, 0},
        {"last of the table", 1, 1, {{0, 3}, {39, -1}}, 0, 0, 0},
        {"run 0 level 13 escapes", 0, 0, {{0, 13}, {0, -13}}, 2, 0, 0},
        {"v0 extremes", 0, 0, {{0, 127}, {5, -127}, {3, -1}, {41, 1}}, 3, 0, 0},
        {"v0 long run", 0, 1, {{62, 2}}, 1, 0, 0},
        {"v1 short layout", 1, 0, {{0, 63}, {0, -64}, {3, 5}, {10, -2}}, 0, 4, 0},
        {"v1 long layout", 1, 0, {{0, 64}, {0, -65}, {7, 1023}, {0, -1023}}, 0, 0, 4},
        {"v1 both", 1, 1, {{0, 200}, {1, 20}, {0, 1}, {58, 1}}, 0, 2, 1},
        {"last at position 63", 1, 0, {{63, -7}}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<int> levels = Layout(c.start, c.events);
        qvenc::BitSink sink;
        qvenc::SyntaxStats stats;
        qvenc::WriteBlockEvents(levels.data(), c.start, c.version, &sink, &stats);
        EXPECT_EQ(stats.element[qvenc::kSynEscapeV0], static_cast<uint64_t>(c.escapes_v0))
            << c.name;
        EXPECT_EQ(stats.element[qvenc::kSynEscapeV1Short], static_cast<uint64_t>(c.escapes_short))
            << c.name;
        EXPECT_EQ(stats.element[qvenc::kSynEscapeV1Long], static_cast<uint64_t>(c.escapes_long))
            << c.name;
        std::vector<uint8_t> data = sink.bytes();
        Point(data, sink.bits());
        for (size_t i = 0; i < c.events.size(); ++i) {
            // No real event has these values, so an output the decoder leaves unset is caught.
            int last = -1, run = -1, level = 0;
            HuffLastRunLevel(dec_, dec_->fifo, c.version, &last, &run, &level);
            EXPECT_EQ(last, i + 1 == c.events.size() ? 1 : 0) << c.name << " event " << i;
            EXPECT_EQ(run, c.events[i].run) << c.name << " event " << i;
            EXPECT_EQ(level, c.events[i].level) << c.name << " event " << i;
        }
        // Matching events are not enough: a wrong code length could still give the right values,
        // and the following block would then start at the wrong bit.
        EXPECT_EQ(dec_->fifo->bit_pos, sink.bits()) << c.name;
        EXPECT_EQ(GetLastFifoError(dec_->fifo), 0) << c.name;
    }
}

// H.263 does not allow the byte 1000 0000 for an intra DC, so level 128 travels as 255. Levels
// stop at 254, which keeps 255 free for this use.
TEST_F(DecoderSide, IntraDcOf128IsWrittenAs255) {
    for (int dc : {1, 127, 128, 129, 254}) {
        qvenc::BitSink sink;
        qvenc::SyntaxStats stats;
        qvenc::WriteIntraDc(dc, &sink, &stats);
        ASSERT_EQ(sink.bits(), 8u);
        EXPECT_EQ(sink.bytes()[0], dc == 128 ? 255 : dc);
        EXPECT_EQ(stats.element[qvenc::kSynIntraDc255], dc == 128 ? 1u : 0u);
    }
}

// A pseudo-random 8x8 block of samples, smooth or busy.
void MakeSamples(unsigned seed, bool busy, uint8_t out[64]) {
    for (int i = 0; i < 64; ++i) {
        // The products wrap in unsigned arithmetic, so a seed gives the same block on each run.
        unsigned h = (seed * 2654435761u) ^ static_cast<unsigned>(i * 40503);
        h = (h ^ (h >> 15)) * 0x2c1b3c6du;
        h ^= h >> 12;
        // A ramp, steeper across than down. Its last sample is 40 + 140 + 63 = 243 plus seed % 50,
        // so seeds up to 12 reach at most 255. From 13 on the bottom right corner wraps round to
        // dark values.
        int smooth = 40 + 20 * (i % 8) + 9 * (i / 8) + static_cast<int>(seed % 50);
        out[i] = static_cast<uint8_t>(busy ? h & 255 : smooth & 255);
    }
}

TEST_F(DecoderSide, IntraBlocksReconstructAsTheDecoderDecodesThem) {
    for (int version = 0; version <= 1; ++version)
        for (int quant : {1, 2, 5, 8, 17, 31})
            for (unsigned seed = 1; seed <= 12; ++seed) {
                uint8_t samples[64];
                MakeSamples(seed, seed % 2 == 0, samples);
                int16_t in[64];
                for (int i = 0; i < 64; ++i)
                    in[i] = samples[i];
                int32_t coefficients[64];
                qvenc::ForwardDct8x8(in, 8, coefficients);
                // The DC has its own quantiser, which does not depend on quant, and its own 8-bit
                // code, so it is kept apart from the AC levels.
                int dc = qvenc::QuantizeIntraDc(coefficients[0]);
                int levels[64];
                // False when no AC level survives. The encoder then writes the DC alone, and the
                // decoder must be told so or it would look for events that are not there.
                bool coded = qvenc::QuantizeIntraAc(coefficients, quant, qvenc::MaxLevel(version),
                                                    levels) > 0;
                alignas(16) uint8_t encoder_side[8 * 16];
                alignas(16) uint8_t decoder_side[8 * 16];
                // Rows are 16 bytes apart but the block is 8 wide. Filling both buffers alike lets
                // the memcmp over the whole array also show a difference in the columns beside the
                // block.
                std::memset(encoder_side, 0xaa, sizeof encoder_side);
                std::memset(decoder_side, 0xaa, sizeof decoder_side);
                qvenc::ReconstructIntraBlock(dc, levels, coded, quant, encoder_side, 16);

                qvenc::BitSink sink;
                qvenc::SyntaxStats stats;
                qvenc::WriteIntraDc(dc, &sink, &stats);
                if (coded)
                    qvenc::WriteBlockEvents(levels, 1, version, &sink, &stats);
                std::vector<uint8_t> data = sink.bytes();
                Point(data, sink.bits());
                DecompressIntraBlock(dec_, coded, dec_->fifo, version, quant,
                                     decoder_side, 16);
                EXPECT_EQ(dec_->fifo->bit_pos, sink.bits());
                EXPECT_EQ(GetLastFifoError(dec_->fifo), 0);
                ASSERT_EQ(std::memcmp(encoder_side, decoder_side, sizeof encoder_side), 0)
                    << "version " << version << " quant " << quant << " seed " << seed;
                // Needs version 1, whose levels go up to 1023; in version 0 the limit of 127 would
                // clip the strong ramp coefficients at quant 1. Odd seeds are the smooth blocks,
                // and with seeds up to 12 the ramp does not wrap, so a tolerance of 2 holds.
                if (quant == 1 && version == 1 && seed % 2 == 1) {
                    // Fine quantisation of a smooth block stays close to it.
                    for (int i = 0; i < 64; ++i)
                        EXPECT_NEAR(encoder_side[(i / 8) * 16 + i % 8], samples[i], 2);
                }
            }
}

TEST_F(DecoderSide, InterResidualsReconstructAsTheDecoderDecodesThem) {
    int transforms_seen[3] = {0, 0, 0};  // DC only, up to position 8, full
    for (int version = 0; version <= 1; ++version)
        for (int quant : {1, 2, 4, 9, 16, 31})
            for (unsigned seed = 1; seed <= 16; ++seed) {
                uint8_t a[64], b[64];
                MakeSamples(seed, seed % 3 == 0, a);
                MakeSamples(seed + 1000, seed % 4 == 0, b);
                int16_t difference[64];
                // Every fifth seed gives a constant difference of 3 * quant, which has a DC
                // coefficient and nothing else. The others divide by 1 to 4, so residuals of
                // different strength leave different numbers of levels.
                for (int i = 0; i < 64; ++i)
                    difference[i] = static_cast<int16_t>(
                        seed % 5 == 0 ? 3 * quant  // flat: DC only
                                      : (a[i] - b[i]) / (1 + static_cast<int>(seed % 4)));
                int32_t coefficients[64];
                qvenc::ForwardDct8x8(difference, 8, coefficients);
                int levels[64];
                // With no level left there is no event to carry the last flag, so such a block is
                // not written at all.
                if (qvenc::QuantizeInter(coefficients, quant, qvenc::MaxLevel(version), levels) ==
                    0)
                    continue;
                int last = 0;
                for (int p = 0; p < 64; ++p)
                    if (levels[p] != 0)
                        last = p;
                // Sorted by the last nonzero scan position: 0 is DC only, 1 to 8 the middle kind,
                // 9 and above full. The counts checked at the end prove that the inputs reached
                // all three.
                ++transforms_seen[last == 0 ? 0 : last < 9 ? 1 : 2];
                alignas(16) int16_t encoder_side[8 * 16];
                alignas(16) int16_t decoder_side[8 * 16];
                // The output is a signed 16-bit residual, not samples, and again 16 elements lie
                // between rows.
                for (int i = 0; i < 8 * 16; ++i)
                    encoder_side[i] = decoder_side[i] = 0x5555;
                qvenc::ReconstructInterBlock(levels, quant, encoder_side, 16);

                qvenc::BitSink sink;
                qvenc::SyntaxStats stats;
                // Starts at scan position 0 because an inter block has no separate DC; its first
                // coefficient is coded as an ordinary event.
                qvenc::WriteBlockEvents(levels, 0, version, &sink, &stats);
                std::vector<uint8_t> data = sink.bytes();
                Point(data, sink.bits());
                DecompressInterBlock(dec_, 1, dec_->fifo, version, quant, decoder_side,
                                     16);
                EXPECT_EQ(dec_->fifo->bit_pos, sink.bits());
                EXPECT_EQ(GetLastFifoError(dec_->fifo), 0);
                ASSERT_EQ(std::memcmp(encoder_side, decoder_side, sizeof encoder_side), 0)
                    << "version " << version << " quant " << quant << " seed " << seed;
            }
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_GT(transforms_seen[kind], 0) << "transform kind " << kind << " never used";
}

TEST(Quantizer, LevelsOfKnownCoefficients) {
    struct Case {
        bool intra;
        int coefficient, quant, version, level;
    };
    // Intra levels are |c| / (2 * quant) rounded down, so 100 at quant 5 gives 10 and 9 gives 0.
    // Inter first takes off quant / 2: at quant 8, 19 gives (19 - 4) / 16 = 0 and 20 gives 1.
    // Results are then limited to 127 in version 0 and 1023 in version 1, so -2048 at quant 1
    // gives -1023, not -1024.
    const Case cases[] = {
        {true, 100, 5, 0, 10},    {true, -100, 5, 0, -10},  {true, 9, 5, 0, 0},
        {true, 10, 5, 0, 1},      {true, 2047, 1, 0, 127},  {true, -2047, 1, 0, -127},
        {true, 2047, 1, 1, 1023}, {true, -2048, 1, 1, -1023},
        {false, 11, 8, 0, 0},     {false, 19, 8, 0, 0},     {false, 20, 8, 0, 1},
        {false, -20, 8, 0, -1},   {false, 1, 1, 0, 0},      {false, 3, 1, 0, 1},
        {false, 2040, 1, 1, 1020}, {false, 2040, 1, 0, 127},
    };
    for (const Case& c : cases) {
        int32_t coefficients[64] = {};
        // Coefficients lie in block order and levels in scan order, so the table turns the scan
        // position into the place in the block. Position 5 keeps clear of the DC, which
        // QuantizeIntraAc does not handle.
        coefficients[nInverseZigzag[5]] = c.coefficient;  // scan position 5
        int levels[64];
        int nonzero =
            c.intra
                ? qvenc::QuantizeIntraAc(coefficients, c.quant, qvenc::MaxLevel(c.version), levels)
                : qvenc::QuantizeInter(coefficients, c.quant, qvenc::MaxLevel(c.version), levels);
        EXPECT_EQ(levels[5], c.level) << (c.intra ? "intra " : "inter ") << c.coefficient
                                      << " q " << c.quant;
        EXPECT_EQ(nonzero, c.level != 0 ? 1 : 0);
    }
}

TEST(Quantizer, ReconstructionErrorIsBoundedByTheStep) {
    for (int quant = 1; quant <= 31; ++quant)
        for (int c = -2000; c <= 2000; c += 7) {
            int32_t coefficients[64] = {};
            coefficients[nInverseZigzag[1]] = c;
            int levels[64];
            qvenc::QuantizeIntraAc(coefficients, quant, qvenc::MaxLevel(1), levels);
            int intra_error = DequantizeLevel(levels[1], quant) - c;
            ASSERT_LE(std::abs(intra_error), levels[1] == 0 ? 2 * quant : quant)
                << "intra " << c << " q " << quant;
            qvenc::QuantizeInter(coefficients, quant, qvenc::MaxLevel(1), levels);
            int inter_error = DequantizeLevel(levels[1], quant) - c;
            // Inter has the wider dead zone, 2 * quant + quant / 2, so a coefficient dropped to 0
            // may be off by more than in the intra case. At quant 8 that edge is 20, where the
            // intra edge is 16.
            ASSERT_LE(std::abs(inter_error), levels[1] == 0 ? 2 * quant + quant / 2 : 3 * quant / 2 + 1)
                << "inter " << c << " q " << quant;
        }
}

// Residual blocks the SAD bound calls empty quantise to nothing: every
// quantiser, residuals of one sign or both, all in one sample or spread,
// with SADs up to just past the bound. And the bound calls many blocks
// empty that real residuals fall into.
TEST(Quantizer, BlocksTheSadBoundCallsEmptyQuantiseToZero) {
    Xorshift32 rng(7);
    int called_empty = 0;
    for (int quant = 1; quant <= 31; ++quant) {
        // An 8x8 DCT in the usual scaling weighs a sample by at most 1/4, so no coefficient
        // exceeds SAD / 4. Coefficients below 2 * quant + quant / 2 quantise to 0; at quant 8 that
        // is 20, so a SAD below 80 is surely empty. The limit of 84 also tries sums just past
        // that.
        const int limit = 4 * (2 * quant + quant / 2) + 4;
        for (int trial = 0; trial < 400; ++trial) {
            int16_t residual[64] = {};
            const int target = rng.Range(0, limit);
            // One trial in four puts everything into the first sample, one in four uses the first
            // four samples, and the rest use the whole block. Concentrated residuals come closest
            // to the 1/4 weight.
            const int spread = trial % 4 == 0 ? 1 : trial % 4 == 1 ? 4 : 64;
            for (int left = target; left > 0;) {
                const int d = std::min(left, rng.Range(1, 255));
                const int at = rng.Range(0, spread - 1);
                const int sign = trial % 2 == 0 || rng.Chance(50) ? 1 : -1;
                // A difference of two 8-bit samples cannot exceed 255, so the trial stops adding
                // here and goes on with a smaller sum than its target.
                if (std::abs(residual[at] + sign * d) > 255)
                    break;
                residual[at] = static_cast<int16_t>(residual[at] + sign * d);
                left -= d;
            }
            // Summed afresh because the target may not be met: additions of opposite sign to the
            // same sample cancel, and the loop may have stopped early.
            int sad = 0;
            for (int16_t r : residual)
                sad += std::abs(r);
            if (!qvenc::InterBlockQuantizesToZero(sad, quant))
                continue;
            ++called_empty;
            int32_t coefficients[64];
            qvenc::ForwardDct8x8(residual, 8, coefficients);
            int levels[64];
            ASSERT_EQ(qvenc::QuantizeInter(coefficients, quant, qvenc::MaxLevel(0), levels), 0)
                << "q " << quant << " sad " << sad << " trial " << trial;
        }
    }
    // More than 6200 of the 12400 trials must be called empty; without this, a bound that refused
    // every block would pass the test.
    EXPECT_GT(called_empty, 31 * 400 / 2);
}

TEST(Quantizer, IntraDcLevels) {
    // Levels are the coefficient divided by 8 and rounded to nearest: 11 gives (11 + 4) / 8 = 1
    // and 12 gives 2. The result is held within 1 to 254, so -5 and 0 give 1, and 2040, which
    // would be 255, gives 254.
    const std::pair<int, int> cases[] = {
        {-5, 1}, {0, 1}, {11, 1}, {12, 2}, {1023, 128}, {1024, 128}, {2028, 254}, {2040, 254},
    };
    for (auto [dc, level] : cases)
        EXPECT_EQ(qvenc::QuantizeIntraDc(dc), level) << dc;
}

}  // namespace
