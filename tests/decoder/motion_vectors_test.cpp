// Motion vector prediction at the picture's edges, four-vector candidates,
// and reconstruction of vectors read from a stream (including the wrap).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/DecMotion.h"
#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "tests/support/BitWriter.h"
#include "tests/support/DecoderFixture.h"

namespace {

struct Vec {
    int x;
    int y;
};

// One macroblock record set up before a prediction.
struct Neighbour {
    int index;
    int16_t type;
    Vec vec[4];
};

// Records and types of a picture W macroblocks wide and three rows high. Every
// record starts filled with a marker vector, so that reading a record the
// prediction must not read shows up in the result.
class World {
public:
    explicit World(int per_row) : per_row_(per_row), types_(3 * per_row, kMbInter),
                                  vectors_(3 * per_row) {
        for (auto& r : vectors_)
            for (auto& v : r.vec) {
                v.x = 23;
                v.y = -23;
            }
    }
    void Set(const Neighbour& n) {
        types_[n.index] = n.type;
        for (int k = 0; k < 4; ++k) {
            vectors_[n.index].vec[k].x = n.vec[k].x;
            vectors_[n.index].vec[k].y = n.vec[k].y;
        }
    }
    Vec Predict(int mb_index, int block, long first_row) {
        Vec p{-99, -99};
        GetVectorPredictors(mb_index, block, 16 * per_row_, first_row, types_.data(),
                            vectors_.data(), &p.x, &p.y);
        return p;
    }

private:
    int per_row_;
    std::vector<int16_t> types_;
    std::vector<macroblockvec_t> vectors_;
};

constexpr Vec Z = {0, 0};
constexpr Vec M = {23, -23};  // the marker: never read when it appears here

struct PredictorCase {
    const char* name;
    int per_row;
    int mb_index;
    long first_row;
    int block;
    std::vector<Neighbour> set;
    Vec expected;
};

TEST(VectorPredictors, EdgesAndCandidates) {
    // Layout for per_row 4: row 0 holds 0..3, row 1 holds 4..7, row 2 8..11.
    const std::vector<PredictorCase> cases = {
        {"first macroblock: nothing around it", 4, 0, 1, 0,
         {{0, kMbInter, {{-5, 7}, M, M, M}}}, {0, 0}},
        {"first row takes the left vector", 4, 2, 1, 0,
         {{1, kMbInter, {{4, -2}, M, M, M}}}, {4, -2}},
        {"first row, four-vector left neighbour: its vec[1]", 4, 2, 1, 0,
         {{1, kMbInter4V, {{9, 9}, {4, -2}, {1, 1}, {2, 2}}}}, {4, -2}},
        {"first row, last column: still the left vector", 4, 3, 1, 0,
         {{2, kMbInter, {{-6, 3}, M, M, M}}}, {-6, 3}},
        {"last column: above right counts as zero", 4, 7, 0, 0,
         {{6, kMbInter, {{6, 0}, M, M, M}}, {3, kMbInter, {{2, 0}, M, M, M}},
          {4, kMbInter, {{-20, 9}, M, M, M}}},
         {2, 0}},
        {"column 0: left counts as zero", 4, 4, 0, 0,
         {{3, kMbInter, {{30, 30}, M, M, M}}, {0, kMbInter, {{4, 4}, M, M, M}},
          {1, kMbInter, {{-2, 6}, M, M, M}}},
         {0, 4}},
        {"interior: median per component", 4, 5, 0, 0,
         {{4, kMbInter, {{1, -9}, M, M, M}}, {1, kMbInter, {{5, 3}, M, M, M}},
          {2, kMbInter, {{-3, 12}, M, M, M}}},
         {1, 3}},
        {"interior, four-vector neighbours: left vec[1], above and above right vec[2]", 4, 5, 0,
         0,
         {{4, kMbInter4V, {M, {1, -9}, M, M}}, {1, kMbInter4V, {M, M, {5, 3}, M}},
          {2, kMbInter4V, {M, M, {-3, 12}, M}}},
         {1, 3}},
        {"skipped and intra neighbours count as zero", 4, 5, 0, 0,
         {{4, kMbInter, {{10, 10}, M, M, M}}, {1, kMbIntra, {Z, M, M, M}},
          {2, kMbInter, {{4, 4}, M, M, M}}},
         {4, 4}},
        {"intra neighbours are zero for four-vector candidates too", 4, 5, 0, 1,
         {{4, kMbIntraQ, {Z, M, M, M}}, {1, kMbInter, {Z, M, M, M}},
          {2, kMbInter, {{8, -8}, M, M, M}}},
         {0, 0}},
        {"one macroblock wide: left and above right are zero", 1, 1, 0, 0,
         {{0, kMbInter, {{6, -4}, M, M, M}}}, {0, 0}},
        {"one macroblock wide, four-vector block 1", 1, 2, 0, 1,
         {{1, kMbInter4V, {M, M, {-6, 4}, M}}}, {0, 0}},
        // Four-vector macroblock 2 in the first row, left neighbour 1.
        {"4V first row block 1: left neighbour", 4, 2, 1, 1,
         {{1, kMbInter, {{4, -2}, M, M, M}}}, {4, -2}},
        {"4V first row block 2: block 1 alone", 4, 2, 1, 2,
         {{1, kMbInter, {{-9, 9}, M, M, M}}, {2, kMbInter4V, {{3, 5}, M, M, M}}}, {3, 5}},
        {"4V first row block 3: left, block 1, block 2", 4, 2, 1, 3,
         {{1, kMbInter4V, {M, M, M, {-4, 10}}}, {2, kMbInter4V, {{3, 5}, {7, -1}, M, M}}},
         {3, 5}},
        {"4V block 3: a one-vector left neighbour gives its vec[0]", 4, 2, 1, 3,
         {{1, kMbInter, {{8, 8}, M, M, {-7, -7}}}, {2, kMbInter4V, {{0, 0}, {10, 10}, M, M}}},
         {8, 8}},
        {"4V block 3 at column 0: left is zero", 4, 4, 0, 3,
         {{3, kMbInter4V, {M, M, M, {20, 20}}}, {4, kMbInter4V, {{3, -3}, {6, -6}, M, M}}},
         {3, -3}},
        {"4V block 4: blocks 3, 1 and 2", 4, 2, 1, 4,
         {{1, kMbInter4V, {{30, 30}, {30, 30}, {30, 30}, {30, 30}}},
          {2, kMbInter4V, {{2, 11}, {-6, 0}, {9, 4}, M}}},
         {2, 4}},
        {"4V block 2 below the first row: above vec[3], above right vec[2]", 4, 5, 0, 2,
         {{1, kMbInter4V, {M, M, M, {-1, 7}}}, {2, kMbInter4V, {M, M, {5, -5}, M}},
          {5, kMbInter4V, {{2, 2}, M, M, M}}},
         {2, 2}},
        {"4V block 2 in the last column: above right is zero", 4, 7, 0, 2,
         {{3, kMbInter, {{-1, 7}, M, M, M}}, {7, kMbInter4V, {{6, 3}, M, M, M}}},
         {0, 3}},
        {"4V block 1 below the first row: left vec[1], above vec[2]", 4, 9, 0, 1,
         {{8, kMbInter4V, {M, {12, 1}, M, M}}, {5, kMbInter4V, {M, M, {-4, 2}, M}},
          {6, kMbInter, {{0, 8}, M, M, M}}},
         {0, 2}},
    };
    for (const auto& c : cases) {
        World w(c.per_row);
        for (const auto& n : c.set)
            w.Set(n);
        const Vec p = w.Predict(c.mb_index, c.block, c.first_row);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

// Vectors read from a stream: a picture four macroblocks wide whose
// macroblock 1 (first row) holds a one-vector neighbour, then the vector data
// of macroblock 2.
struct ReadCase {
    const char* name;
    int16_t type;          // of macroblock 2
    Vec left;              // vector of macroblock 1
    std::vector<int> mvd;  // differences in stream order (x, y per vector)
    int cut_bits;          // bits removed from the end of the data
    std::vector<Vec> expected;
    int error;
};

using GetMotionVectorsTest = DecoderFixture<64, 48>;

TEST_F(GetMotionVectorsTest, ReconstructionAndWrap) {
    const std::vector<ReadCase> cases = {
        {"left (4, -2) and differences (1, 1)", kMbInter, {4, -2}, {1, 1}, 0, {{5, -1}}, 0},
        {"30 + 5 wraps to -29, -30 - 5 to 29", kMbInter, {30, -30}, {5, -5}, 0, {{-29, 29}}, 0},
        {"31 + 0 stays 31, -32 + 0 stays -32", kMbInterQ, {31, -32}, {0, 0}, 0, {{31, -32}}, 0},
        {"-32 - 32 wraps to 0, 31 + 31 to -2", kMbInter, {-32, 31}, {-32, 31}, 0, {{0, -2}}, 0},
        {"four vectors, each predicted from the ones before",
         kMbInter4V,
         {4, -2},
         {1, 1, -2, 3, 0, 0, 10, -20},
         0,
         {{5, -1}, {3, 2}, {4, -1}, {14, -21}},
         0},
        {"four vectors with wraps",
         kMbInter4V,
         {28, -28},
         {7, -7, 31, -32, -20, 20, 0, 0},
         0,
         {{-29, 29}, {2, -3}, {-18, 17}, {-18, 17}},
         0},
        // A lookup that fails leaves the difference at zero: the vector is
        // the predictor.
        {"no vector data at all", kMbInter, {7, -3}, {}, 0, {{7, -3}}, 12},
        {"data end inside the y difference", kMbInter, {7, -3}, {2, -32}, 1, {{9, -3}}, 4},
        {"data end inside a short y difference", kMbInter, {7, -3}, {2, -1}, 1, {{9, -3}}, 4},
    };
    for (const auto& c : cases) {
        std::vector<int16_t> types(12, kMbInter);
        std::vector<macroblockvec_t> vectors(12);
        for (auto& r : vectors)
            for (auto& v : r.vec)
                v = {0, 0};
        vectors[1].vec[0] = {c.left.x, c.left.y};
        types[2] = c.type;

        // The codes are placed so that they end on a byte boundary: the data
        // can then end inside the last code while its bits stay readable.
        size_t code_bits = 0;
        for (int d : c.mvd)
            code_bits += static_cast<size_t>(mvd_vlc[2 + 2 * (d + 32)]);
        const unsigned start = static_cast<unsigned>((8 - code_bits % 8) % 8);
        BitWriter w;
        w.Put(0x55, start);
        for (int d : c.mvd)
            w.PutCode(mvd_vlc, d);
        const size_t coded_bits = w.bits();
        w.Put(0, 16);  // zero bits start no vector difference
        std::vector<uint8_t> data = w.Take();
        const unsigned bit_count =
            c.cut_bits != 0 ? static_cast<unsigned>(coded_bits - static_cast<size_t>(c.cut_bits))
                            : static_cast<unsigned>(data.size() * 8);
        SetFifoBuffer(dec_->fifo, data.data(), static_cast<int>(data.size()), bit_count, start);

        GetMotionVectors(dec_, 2, types.data(), vectors.data(), dec_->fifo, 64, 1);
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(vectors[2].vec[k].x, c.expected[k].x) << c.name << " vector " << k;
            EXPECT_EQ(vectors[2].vec[k].y, c.expected[k].y) << c.name << " vector " << k;
        }
        // Data cut inside the last code leave the reader at its start.
        const size_t last =
            c.error == 4 ? static_cast<size_t>(mvd_vlc[2 + 2 * (c.mvd.back() + 32)]) : 0;
        const size_t read = c.error == 0 ? coded_bits : coded_bits - last;
        EXPECT_EQ(dec_->fifo->bit_pos, read) << c.name;
        EXPECT_EQ(GetLastFifoError(dec_->fifo), c.error) << c.name;
    }
}

// The decoder's path, with its neighbours' candidates from the candidate
// row, against GetMotionVectors reading the records and types: random
// neighbourhoods (every type, every edge, pictures 1 to 5 macroblocks wide)
// and random vector data, some of it cut short or invalid. Both must leave
// the same record, reader position and error, and the decoder's path the
// candidates the macroblock's record gives.
using CandidateRowTest = DecoderFixture<64, 48>;

// What a record of `type` gives its neighbours as candidate k (vec[k]).
Vec CandidateFromRecord(int16_t type, const macroblockvec_t& r, int k) {
    const int entry = type == kMbInter4V ? k : 0;
    return {r.vec[entry].x, r.vec[entry].y};
}

VectorCandidates_t CandidatesFromRecord(int16_t type, const macroblockvec_t& r) {
    VectorCandidates_t c{};
    for (int k = 1; k < 4; ++k) {
        const Vec v = CandidateFromRecord(type, r, k);
        c.vec[k - 1].x = static_cast<int8_t>(v.x);
        c.vec[k - 1].y = static_cast<int8_t>(v.y);
    }
    return c;
}

TEST_F(CandidateRowTest, MatchesTheRecords) {
    std::mt19937 rng(24);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int trial = 0; trial < 3000; ++trial) {
        const int per_row = pick(1, 5);
        const int index = pick(0, 3 * per_row - 1);
        const int column = index % per_row;
        const bool first_row = index < per_row;
        // The macroblocks before the current one, as the decoder leaves them:
        // intra and skipped ones with zero records, one-vector ones with
        // vec[0] alone.
        std::vector<int16_t> types(static_cast<size_t>(3 * per_row), kMbInter);
        std::vector<macroblockvec_t> records(types.size(), macroblockvec_t{});
        for (int i = 0; i < index; ++i) {
            types[i] = static_cast<int16_t>(pick(0, 4));
            const int written = types[i] == kMbInter4V ? 4 : types[i] <= kMbInterQ ? 1 : 0;
            for (int k = 0; k < written; ++k)
                records[i].vec[k] = {pick(-32, 31), pick(-32, 31)};
        }
        types[index] = pick(0, 2) == 2 ? kMbInter4V : kMbInter;
        const bool four = types[index] == kMbInter4V;

        std::vector<VectorCandidates_t> row(static_cast<size_t>(per_row + 2), VectorCandidates_t{});
        for (int c = 0; c < per_row; ++c) {
            const int from = c < column ? index - column + c : index - column - per_row + c;
            if (from >= 0)
                row[c + 1] = CandidatesFromRecord(types[from], records[from]);
        }

        BitWriter w;
        const int vectors = four ? 4 : 1;
        for (int k = 0; k < 2 * vectors; ++k)
            w.PutCode(mvd_vlc, pick(0, 3) == 0 ? pick(-32, 31) : pick(-3, 3));
        if (pick(0, 4) == 0)
            w.Put(0, 13);  // no code starts with 13 zero bits
        w.Put(static_cast<uint32_t>(rng()), 32);
        const std::vector<uint8_t> data = w.Take();
        const unsigned bit_count = pick(0, 3) == 0
                                       ? static_cast<unsigned>(pick(0, static_cast<int>(w.bits())))
                                       : static_cast<unsigned>(data.size() * 8);

        std::vector<macroblockvec_t> by_records = records;
        SetFifoBuffer(dec_->fifo, const_cast<uint8_t*>(data.data()), static_cast<int>(data.size()),
                      bit_count, 0);
        GetMotionVectors(dec_, index, types.data(), by_records.data(), dec_->fifo, 16 * per_row,
                         first_row ? 1 : 0);
        const uint32_t pos = dec_->fifo->bit_pos;
        const int error = GetLastFifoError(dec_->fifo);

        SetFifoBuffer(dec_->fifo, const_cast<uint8_t*>(data.data()), static_cast<int>(data.size()),
                      bit_count, 0);
        ReadMacroblockVectors(dec_->support->mvd_table, dec_->fifo, four, first_row,
                              &records[index], &row[column]);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", index " << index << " of "
                                        << per_row << " per row, " << vectors << " vectors");
        ASSERT_EQ(dec_->fifo->bit_pos, pos);
        ASSERT_EQ(GetLastFifoError(dec_->fifo), error);
        const VectorCandidates_t left = CandidatesFromRecord(types[index], records[index]);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(records[index].vec[k].x, by_records[index].vec[k].x) << k;
            ASSERT_EQ(records[index].vec[k].y, by_records[index].vec[k].y) << k;
        }
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(row[column + 1].vec[k].x, left.vec[k].x) << k;
            ASSERT_EQ(row[column + 1].vec[k].y, left.vec[k].y) << k;
        }
        ASSERT_EQ(row[0].vec[0].x, 0);
        ASSERT_EQ(row[static_cast<size_t>(per_row + 1)].vec[2].y, 0);
    }
}

}  // namespace
