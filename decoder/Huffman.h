// Decode trees for the variable-length codes, and their inline lookup.
//
// A tree is a root table of 256 entries indexed by the next 8 bits, plus one
// sub-table for every 8-bit prefix shared by longer codes. Lookups cost one
// table step for codes of up to 8 bits and two for longer ones.
#pragma once

#include <cstdint>

#include "decoder/QVBitStream.h"

struct DecodeInstance_t;

struct HuffDecodeEntry {
    int32_t symbol;         // decoded symbol
    int32_t length;         // total code length in bits; 0: no code ends here
    HuffDecodeEntry* next;  // table for the following 8 bits, or null
};

constexpr int kHuffTableEntries = 256;

// Builds the tree of one stored code list (see CodeTables.h) through the
// decoder's support object. 0 with the root in *out, or 1 when an allocation
// fails (nothing of this tree is left allocated, *out untouched).
int BuildHuffDecodeTable(DecodeInstance_t* decoder, const short* list, void** out);

// Releases a table and, depth first, every sub-table reachable from it.
void FreeHuffDecodeTable(DecodeInstance_t* decoder, void* table);

// Looks up one symbol at the reader's position. On success advances the
// reader by the code's length, stores the symbol and returns true. A pattern
// that starts no code records error 12, a code longer than the bits left
// records error 4; either way nothing is consumed, *symbol is left as it was
// and the result is false.
static inline bool HuffLookup(fifo_t* fifo, const void* tree, int* symbol) {
    const uint32_t w = FifoPeek32(fifo);
    const HuffDecodeEntry* e = static_cast<const HuffDecodeEntry*>(tree) + (w >> 24);
    int shift = 24;
    while (e->next != nullptr) {
        shift -= 8;
        e = e->next + ((w >> shift) & 0xff);
    }
    if (e->length == 0) {
        fifo->error = kFifoInvalidCode;
        return false;
    }
    if (FifoBitsLeft(fifo) < static_cast<uint32_t>(e->length)) {
        fifo->error = kFifoOutOfBits;
        return false;
    }
    fifo->bit_pos += static_cast<uint32_t>(e->length);
    *symbol = e->symbol;
    return true;
}
