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

}  // namespace

void GetVectorPredictors(int mb_index, int block_number, int padded_width, long first_row,
                         short* mb_type, macroblockvec_t* mb_vectors, int* pred_x,
                         int* pred_y) {
    const int per_row = padded_width / 16;
    const int column = mb_index % per_row;
    const bool has_left = column != 0;
    const bool has_above = first_row == 0;
    const bool has_above_right = has_above && column != per_row - 1;
    const int left = mb_index - 1;
    const int above = mb_index - per_row;
    const int above_right = above + 1;

    Vector a;
    Vector b;
    Vector c;
    switch (block_number) {
    case 2:
        a = OwnVector(mb_vectors, mb_index, 0);
        b = has_above ? NeighbourVector(mb_type, mb_vectors, above, 3) : kZero;
        c = has_above_right ? NeighbourVector(mb_type, mb_vectors, above_right, 2) : kZero;
        break;
    case 3:
        a = has_left ? NeighbourVector(mb_type, mb_vectors, left, 3) : kZero;
        b = OwnVector(mb_vectors, mb_index, 0);
        c = OwnVector(mb_vectors, mb_index, 1);
        break;
    case 4:
        a = OwnVector(mb_vectors, mb_index, 2);
        b = OwnVector(mb_vectors, mb_index, 0);
        c = OwnVector(mb_vectors, mb_index, 1);
        break;
    default:  // 0: the one vector of the macroblock, 1: its block 1
        a = has_left ? NeighbourVector(mb_type, mb_vectors, left, 1) : kZero;
        b = has_above ? NeighbourVector(mb_type, mb_vectors, above, 2) : kZero;
        c = has_above_right ? NeighbourVector(mb_type, mb_vectors, above_right, 2) : kZero;
        break;
    }

    // In the first row nothing above exists; the left candidate alone is a
    // better guess than a median dragged to zero by two absent vectors.
    if (block_number <= 2 && !has_above) {
        *pred_x = a.x;
        *pred_y = a.y;
        return;
    }
    *pred_x = Median3(a.x, b.x, c.x);
    *pred_y = Median3(a.y, b.y, c.y);
}

void GetMotionVectors(DecodeInstance_t* decoder, int mb_index, short* mb_type,
                      macroblockvec_t* mb_vectors, fifo_t* fifo, int padded_width,
                      long first_row) {
    const void* tree = decoder->support->mvd_table;
    const bool four = mb_type[mb_index] == kMbInter4V;
    const int first = four ? 1 : 0;
    const int last = four ? 4 : 0;
    for (int k = first; k <= last; ++k) {
        auto& entry = mb_vectors[mb_index].vec[k == 0 ? 0 : k - 1];
        // A failed lookup leaves the component as it was: zero, since the
        // records are cleared before every inter picture.
        HuffLookup(fifo, tree, &entry.x);
        HuffLookup(fifo, tree, &entry.y);
        int pred_x = 0;
        int pred_y = 0;
        GetVectorPredictors(mb_index, k, padded_width, first_row, mb_type, mb_vectors, &pred_x,
                            &pred_y);
        entry.x = WrapComponent(entry.x + pred_x);
        entry.y = WrapComponent(entry.y + pred_y);
    }
}
