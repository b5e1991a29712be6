// Decode trees for the variable-length codes, and their inline lookup.
//
// A tree is a root table of 256 entries indexed by the next 8 bits, plus one
// sub-table for every 8-bit prefix shared by longer codes. Lookups cost one
// table step for codes of up to 8 bits and two for longer ones.
//
// A tree is one block: the root is table 0 and sub-table k follows it at
// entry 256 * k. Entries are four bytes, so that the 32 tables of the five
// trees take 32 KiB and a lookup touches few cache lines.
#pragma once

#include <cstdint>

#include "decoder/QVBitStream.h"

struct DecodeInstance_t;

struct HuffDecodeEntry {
    int16_t symbol;  // decoded symbol
    uint8_t length;  // total code length in bits; 0: no code ends here
    uint8_t next;    // number of the table for the following 8 bits; 0: none
};

constexpr int kHuffTableEntries = 256;

// The table an entry leads to, or null.
static inline const HuffDecodeEntry* HuffNextTable(const HuffDecodeEntry* tree, HuffDecodeEntry e) {
    return e.next != 0 ? tree + e.next * kHuffTableEntries : nullptr;
}

// Builds the tree of one stored code list (see CodeTables.h) through the
// decoder's support object. 0 with the root in *out, or 1 when the list
// cannot be held (a code of 0 or more than 32 bits, a symbol outside int16,
// more than 255 sub-tables) or the allocation fails (nothing of this tree is
// left allocated, *out untouched).
int BuildHuffDecodeTable(DecodeInstance_t* decoder, const short* list, void** out);

// Releases a tree, its sub-tables with it.
void FreeHuffDecodeTable(DecodeInstance_t* decoder, void* table);

// The entry that the leading bits of the window w select: one step per 8
// bits until an entry leads nowhere. The first two steps are spelt out, as
// no code of the stored lists needs a third.
static inline HuffDecodeEntry HuffFind(const HuffDecodeEntry* tree, uint32_t w) {
    HuffDecodeEntry e = tree[w >> 24];
    if (e.next == 0)
        return e;
    e = tree[e.next * kHuffTableEntries + ((w >> 16) & 0xffu)];
    for (unsigned shift = 16; e.next != 0;) {
        shift -= 8;
        e = tree[e.next * kHuffTableEntries + ((w >> shift) & 0xffu)];
    }
    return e;
}

// Looks up one symbol at the reader's position. On success advances the
// reader by the code's length, stores the symbol and returns true. A pattern
// that starts no code records error 12, a code longer than the bits left
// records error 4; either way nothing is consumed, *symbol is left as it was
// and the result is false.
static inline bool HuffLookup(fifo_t* fifo, const void* tree, int* symbol) {
    const HuffDecodeEntry e = HuffFind(static_cast<const HuffDecodeEntry*>(tree), FifoPeek32(fifo));
    if (e.length == 0) {
        fifo->error = kFifoInvalidCode;
        return false;
    }
    if (FifoBitsLeft(fifo) < e.length) {
        fifo->error = kFifoOutOfBits;
        return false;
    }
    fifo->bit_pos += e.length;
    *symbol = e.symbol;
    return true;
}
