// Motion vector data of inter macroblocks: differences read from the stream,
// median prediction from the neighbours, and reconstruction into -32..31.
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

Vector OwnVector(const macroblockvec_t* mb_vectors, int index, int k) {
    return {mb_vectors[index].vec[k].x, mb_vectors[index].vec[k].y};
}

// The middle one of three: c held between the smaller and the larger of a
// and b.
int Median3(int a, int b, int c) {
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int upper = c < hi ? c : hi;
    return upper > lo ? upper : lo;
}

// Sum of a difference and its predictor, brought back into -32..31.
int WrapComponent(int v) {
    if (v > 31)
        return v - 64;
    if (v < -32)
        return v + 64;
    return v;
}

// Where a macroblock sits: its raster index and column, the macroblocks per
// row, and whether it lies in the first row.
struct Place {
    int index;
    int column;
    int per_row;
    bool first_row;
};

// The predictor of vector `kBlock` (0: the one vector, 1 to 4: the blocks
// of a four-vector macroblock) of the macroblock at `p`. The block is a
// template argument so that each reader below keeps only its own candidates.
template <int kBlock>
Vector Predictor(const Place& p, const short* mb_type, const macroblockvec_t* mb_vectors) {
    const int mb_index = p.index;
    const bool has_left = p.column != 0;
    const bool has_above = !p.first_row;
    const bool has_above_right = has_above && p.column != p.per_row - 1;
    const int left = mb_index - 1;
    const int above = mb_index - p.per_row;
    const int above_right = above + 1;

    Vector a;
    Vector b;
    Vector c;
    if constexpr (kBlock == 2) {
        a = OwnVector(mb_vectors, mb_index, 0);
        b = has_above ? NeighbourVector(mb_type, mb_vectors, above, 3) : kZero;
        c = has_above_right ? NeighbourVector(mb_type, mb_vectors, above_right, 2) : kZero;
    } else if constexpr (kBlock == 3) {
        a = has_left ? NeighbourVector(mb_type, mb_vectors, left, 3) : kZero;
        b = OwnVector(mb_vectors, mb_index, 0);
        c = OwnVector(mb_vectors, mb_index, 1);
    } else if constexpr (kBlock == 4) {
        a = OwnVector(mb_vectors, mb_index, 2);
        b = OwnVector(mb_vectors, mb_index, 0);
        c = OwnVector(mb_vectors, mb_index, 1);
    } else {  // 0: the one vector of the macroblock, 1: its block 1
        a = has_left ? NeighbourVector(mb_type, mb_vectors, left, 1) : kZero;
        b = has_above ? NeighbourVector(mb_type, mb_vectors, above, 2) : kZero;
        c = has_above_right ? NeighbourVector(mb_type, mb_vectors, above_right, 2) : kZero;
    }

    // In the first row nothing above exists; the left candidate alone is a
    // better guess than a median dragged to zero by two absent vectors.
    if (kBlock <= 2 && !has_above)
        return a;
    return {Median3(a.x, b.x, c.x), Median3(a.y, b.y, c.y)};
}

Vector PredictorOf(const Place& p, int block_number, const short* mb_type,
                   const macroblockvec_t* mb_vectors) {
    switch (block_number) {
    case 2:
        return Predictor<2>(p, mb_type, mb_vectors);
    case 3:
        return Predictor<3>(p, mb_type, mb_vectors);
    case 4:
        return Predictor<4>(p, mb_type, mb_vectors);
    default:
        return Predictor<0>(p, mb_type, mb_vectors);
    }
}

// Vector `kBlock` of the macroblock at `p`: its difference read, its
// predictor added, stored into the record. The components are read into
// locals, so that the reader's position need not be reloaded after a store
// into the record.
template <int kBlock>
void ReadVector(const void* tree, const Place& p, short* mb_type, macroblockvec_t* mb_vectors,
                fifo_t* fifo) {
    auto& entry = mb_vectors[p.index].vec[kBlock == 0 ? 0 : kBlock - 1];
    // A failed lookup leaves the component as it was: zero, since the
    // records are cleared before every inter picture.
    int dx = entry.x;
    int dy = entry.y;
    HuffLookup(fifo, tree, &dx);
    HuffLookup(fifo, tree, &dy);
    const Vector pred = Predictor<kBlock>(p, mb_type, mb_vectors);
    entry.x = WrapComponent(dx + pred.x);
    entry.y = WrapComponent(dy + pred.y);
}

// The four vectors of blocks 1 to 4 in order, each predicted from those
// before it.
void ReadFourVectors(const void* tree, const Place& p, short* mb_type,
                     macroblockvec_t* mb_vectors, fifo_t* fifo) {
    ReadVector<1>(tree, p, mb_type, mb_vectors, fifo);
    ReadVector<2>(tree, p, mb_type, mb_vectors, fifo);
    ReadVector<3>(tree, p, mb_type, mb_vectors, fifo);
    ReadVector<4>(tree, p, mb_type, mb_vectors, fifo);
}

// The vector data of the macroblock at `p`, reconstructed into its record.
// Each reader has one caller, so the one-vector case, by far the most
// frequent, runs without a call of its own.
void ReadVectors(DecodeInstance_t* decoder, const Place& p, short* mb_type,
                 macroblockvec_t* mb_vectors, fifo_t* fifo) {
    const void* tree = decoder->support->mvd_table;
    if (mb_type[p.index] == kMbInter4V)
        ReadFourVectors(tree, p, mb_type, mb_vectors, fifo);
    else
        ReadVector<0>(tree, p, mb_type, mb_vectors, fifo);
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
    const Vector pred =
        PredictorOf(PlaceOf(mb_index, padded_width, first_row), block_number, mb_type, mb_vectors);
    *pred_x = pred.x;
    *pred_y = pred.y;
}

void GetMotionVectors(DecodeInstance_t* decoder, int mb_index, short* mb_type,
                      macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width,
                      long first_row) {
    const Place p = PlaceOf(mb_index, padded_width, first_row);
    GetMotionVectorsAt(decoder, mb_index, p.column, mb_type, mb_vectors, fifo, padded_width,
                       first_row);
}

void GetMotionVectorsAt(DecodeInstance_t* decoder, int mb_index, int column, short* mb_type,
                        macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width,
                        long first_row) {
    ReadVectors(decoder, {mb_index, column, MacroblocksPerRow(padded_width), first_row != 0},
                mb_type, mb_vectors, fifo);
}
