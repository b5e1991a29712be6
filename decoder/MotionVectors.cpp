// Motion vector data of inter macroblocks: differences read from the stream,
// median prediction from the neighbours, and reconstruction into -32..31.
//
// The prediction takes its neighbours' candidates from one of two sources:
// the records and types themselves (GetVectorPredictors, GetMotionVectors),
// or the picture's compact candidate row, where every macroblock left the
// vectors its neighbours may need already expanded (the decoder's own path,
// which then tests no types). Both run the same predictor and reader.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "decoder/DecMotion.h"
#include "decoder/Huffman.h"

namespace {

struct Vector {
    int x;
    int y;
};

constexpr Vector kZero = {0, 0};

// Vector `k` of a neighbour's record, or vec[0] when the neighbour carries a
// single vector: only four-vector macroblocks fill the other three entries.
Vector NeighbourVector(const short* mb_type, const macroblockvec_t* mb_vectors, int index,
                       int k) {
    const int entry = mb_type[index] == kMbInter4V ? k : 0;
    return {mb_vectors[index].vec[entry].x, mb_vectors[index].vec[entry].y};
}

// Where a macroblock sits: its raster index and column, the macroblocks per
// row, and whether it lies in the first row.
struct Place {
    int index;
    int column;
    int per_row;
    bool first_row;
};

// The neighbours' candidates read from the records and types, with the
// picture's edges tested.
struct RecordNeighbours {
    const short* mb_type;
    const macroblockvec_t* mb_vectors;
    Place p;

    Vector Left(int k) const {
        return p.column != 0 ? NeighbourVector(mb_type, mb_vectors, p.index - 1, k) : kZero;
    }
    Vector Above(int k) const {
        return !p.first_row ? NeighbourVector(mb_type, mb_vectors, p.index - p.per_row, k) : kZero;
    }
    Vector AboveRight(int k) const {
        const bool inside = !p.first_row && p.column != p.per_row - 1;
        return inside ? NeighbourVector(mb_type, mb_vectors, p.index - p.per_row + 1, k) : kZero;
    }
};

// The neighbours' candidates read from the candidate row at the macroblock's
// column: entry 0 its left neighbour's, 1 the one above, 2 the one above
// right. Outside the picture's sides the row holds zero entries, so only the
// first row needs a test, which the predictor makes.
struct RowNeighbours {
    const VectorCandidates_t* row;

    static Vector Of(const VectorCandidates_t& c, int k) {
        return {c.vec[k - 1].x, c.vec[k - 1].y};
    }
    Vector Left(int k) const { return Of(row[0], k); }
    Vector Above(int k) const { return Of(row[1], k); }
    Vector AboveRight(int k) const { return Of(row[2], k); }
};

// The middle one of three: c held between the smaller and the larger of a
// and b.
int Median3(int a, int b, int c) {
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int upper = c < hi ? c : hi;
    return upper > lo ? upper : lo;
}

// Sum of a difference and its predictor, brought back into -32..31: 64 off
// where it lies outside. Both lie in -32..31, so the sum lies in -64..62,
// and there adding or taking 64 is keeping its low 6 bits as a signed
// number, one or two instructions.
int WrapComponent(int v) {
    constexpr unsigned kDropped = 32 - 6;
    return static_cast<int32_t>(static_cast<uint32_t>(v) << kDropped) >> kDropped;
}

// The predictor of vector `kBlock` (0: the one vector, 1 to 4: the blocks
// of a four-vector macroblock), `own` holding the vectors of the
// macroblock's blocks before it. The block is a template argument so that
// each reader below keeps only its own candidates.
template <int kBlock, class Neighbours>
Vector Predictor(const Neighbours& n, const Vector* own, bool first_row) {
    Vector a;
    Vector b;
    Vector c;
    if constexpr (kBlock == 2) {
        a = own[0];
        b = first_row ? kZero : n.Above(3);
        c = first_row ? kZero : n.AboveRight(2);
    } else if constexpr (kBlock == 3) {
        a = n.Left(3);
        b = own[0];
        c = own[1];
    } else if constexpr (kBlock == 4) {
        a = own[2];
        b = own[0];
        c = own[1];
    } else {  // 0: the one vector of the macroblock, 1: its block 1
        a = n.Left(1);
        b = first_row ? kZero : n.Above(2);
        c = first_row ? kZero : n.AboveRight(2);
    }

    // In the first row nothing above exists; the left candidate alone is a
    // better guess than a median dragged to zero by two absent vectors.
    if (kBlock <= 2 && first_row)
        return a;
    return {Median3(a.x, b.x, c.x), Median3(a.y, b.y, c.y)};
}

// A vector's entry in its record.
using VectorEntry = std::remove_reference_t<decltype(macroblockvec_t::vec[0])>;

// Both differences of a vector looked up one after the other, with the
// reader's failure contract: a failed lookup leaves its component at the
// value `entry` holds.
[[gnu::noinline]] Vector ReadDifferencesOneByOne(fifo_t* fifo, const HuffDecodeEntry* tree,
                                                 const VectorEntry& entry) {
    Vector kept = {entry.x, entry.y};
    HuffLookup(fifo, tree, &kept.x);
    HuffLookup(fifo, tree, &kept.y);
    return kept;
}

// Both differences of a vector. Nearly always both codes end in the root
// table and both fit the data: then one window serves the two and the reader
// moves once. Anything else takes the lookups one by one, which then decide
// as they always do.
[[gnu::always_inline]] inline Vector ReadDifferences(fifo_t* fifo, const HuffDecodeEntry* tree,
                                                     const VectorEntry& entry) {
    const uint32_t window = FifoPeek32(fifo);
    // An entry that leads to a sub-table completes no code: its length is 0,
    // and so the shift below stays within 0..8.
    const HuffDecodeEntry ex = tree[window >> 24];
    const HuffDecodeEntry ey = tree[(window << ex.length) >> 24];
    const uint32_t both = uint32_t{ex.length} + ey.length;
    if (ex.length == 0 || ey.length == 0 || both > FifoBitsLeft(fifo))
        return ReadDifferencesOneByOne(fifo, tree, entry);
    fifo->bit_pos += both;
    return {ex.symbol, ey.symbol};
}

// Vector `kBlock` of the macroblock: its differences read, its predictor
// added, stored into `entry` of its record and returned. A failed lookup
// leaves the difference at the entry's value: zero, since the records are
// cleared before every inter picture.
template <int kBlock, class Neighbours>
[[gnu::always_inline]] inline Vector ReadVector(fifo_t* fifo, const HuffDecodeEntry* tree,
                                                const Neighbours& n, const Vector* own,
                                                bool first_row, VectorEntry& entry) {
    const Vector d = ReadDifferences(fifo, tree, entry);
    const Vector pred = Predictor<kBlock>(n, own, first_row);
    const Vector v = {WrapComponent(d.x + pred.x), WrapComponent(d.y + pred.y)};
    entry.x = v.x;
    entry.y = v.y;
    return v;
}

// The four vectors of blocks 1 to 4 in order, each predicted from those
// before it, into `own` and the record.
template <class Neighbours>
void ReadFourVectors(fifo_t* fifo, const HuffDecodeEntry* tree, const Neighbours& n, bool first_row,
                     macroblockvec_t* record, Vector* own) {
    own[0] = ReadVector<1>(fifo, tree, n, own, first_row, record->vec[0]);
    own[1] = ReadVector<2>(fifo, tree, n, own, first_row, record->vec[1]);
    own[2] = ReadVector<3>(fifo, tree, n, own, first_row, record->vec[2]);
    own[3] = ReadVector<4>(fifo, tree, n, own, first_row, record->vec[3]);
}

// The vector data of one macroblock into its record and `own`: one vector,
// by far the most frequent, or four.
template <class Neighbours>
void ReadVectors(fifo_t* fifo, const void* tree, const Neighbours& n, bool four_vectors,
                 bool first_row, macroblockvec_t* record, Vector* own) {
    const auto* t = static_cast<const HuffDecodeEntry*>(tree);
    if (four_vectors)
        ReadFourVectors(fifo, t, n, first_row, record, own);
    else
        own[0] = ReadVector<0>(fifo, t, n, own, first_row, record->vec[0]);
}

// One candidate's two bytes, x first.
void StoreCandidate(VectorCandidates_t* c, int k, uint16_t pair) {
    std::memcpy(&c->vec[k], &pair, sizeof pair);
}

uint16_t PairOf(Vector v) {
    return static_cast<uint16_t>(static_cast<uint8_t>(v.x) | static_cast<uint8_t>(v.y) << 8);
}

// What a macroblock leaves its neighbours: its one vector three times, or
// the vectors of its blocks 2 to 4.
void LeaveCandidates(VectorCandidates_t* c, Vector v) {
    const uint16_t pair = PairOf(v);
    for (int k = 0; k < 3; ++k)
        StoreCandidate(c, k, pair);
}
void LeaveCandidates(VectorCandidates_t* c, const Vector* own) {
    for (int k = 0; k < 3; ++k)
        StoreCandidate(c, k, PairOf(own[k + 1]));
}

// The four-vector case of ReadMacroblockVectors, apart so that the frequent
// one-vector case keeps few registers.
[[gnu::noinline]] void ReadFourAndLeave(fifo_t* fifo, const HuffDecodeEntry* tree, bool first_row,
                                        macroblockvec_t* record, VectorCandidates_t* candidates) {
    Vector own[4];
    ReadFourVectors(fifo, tree, RowNeighbours{candidates}, first_row, record, own);
    LeaveCandidates(&candidates[1], own);
}

// Padded widths are multiples of 16.
int MacroblocksPerRow(int padded_width) { return padded_width / 16; }

Place PlaceOf(int mb_index, int padded_width, long first_row) {
    const int per_row = MacroblocksPerRow(padded_width);
    return {mb_index, mb_index % per_row, per_row, first_row != 0};
}

}  // namespace

void GetVectorPredictors(int mb_index, int block_number, int padded_width, long first_row,
                         short* mb_type, macroblockvec_t* mb_vectors, int* pred_x,
                         int* pred_y) {
    const RecordNeighbours n{mb_type, mb_vectors, PlaceOf(mb_index, padded_width, first_row)};
    const bool top = n.p.first_row;
    Vector own[3];
    for (int k = 0; k < 3; ++k)
        own[k] = {mb_vectors[mb_index].vec[k].x, mb_vectors[mb_index].vec[k].y};
    Vector pred;
    switch (block_number) {
    case 2:
        pred = Predictor<2>(n, own, top);
        break;
    case 3:
        pred = Predictor<3>(n, own, top);
        break;
    case 4:
        pred = Predictor<4>(n, own, top);
        break;
    default:
        pred = Predictor<0>(n, own, top);
        break;
    }
    *pred_x = pred.x;
    *pred_y = pred.y;
}

void GetMotionVectors(DecodeInstance_t* decoder, int mb_index, short* mb_type,
                      macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width,
                      long first_row) {
    const RecordNeighbours n{mb_type, mb_vectors, PlaceOf(mb_index, padded_width, first_row)};
    Vector own[4];
    ReadVectors(fifo, decoder->support->mvd_table, n, mb_type[mb_index] == kMbInter4V,
                n.p.first_row, &mb_vectors[mb_index], own);
}

void ReadMacroblockVectors(const void* mvd_tree, fifo_t* fifo, bool four_vectors, bool first_row,
                           macroblockvec_t* record, VectorCandidates_t* candidates) {
    const auto* tree = static_cast<const HuffDecodeEntry*>(mvd_tree);
    if (four_vectors) {
        ReadFourAndLeave(fifo, tree, first_row, record, candidates);
        return;
    }
    const Vector v =
        ReadVector<0>(fifo, tree, RowNeighbours{candidates}, nullptr, first_row, record->vec[0]);
    LeaveCandidates(&candidates[1], v);
}
