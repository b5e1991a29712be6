// Building and releasing the decode trees.
#include "decoder/Huffman.h"

#include <cstdint>

#include "decoder/DecodeInstance.h"

namespace {

constexpr int kMaxCodeBits = 32;  // the lookup window
constexpr int kMaxTables = 256;   // root and the sub-tables an 8-bit `next` can number

struct Code {
    int length;
    unsigned code;
};

Code CodeAt(const short* list, int i) {
    return {list[2 + 2 * i], static_cast<unsigned short>(list[3 + 2 * i])};
}

// Full 8-bit groups a code spends in tables before its last one. A code of
// exactly 8 or 16 bits ends on a table boundary: it fills one entry of the
// table its last byte indexes, not a table of its own.
int Levels(int length) { return (length - 1) / 8; }

// The code's first 8 * (level + 1) bits: the prefix that selects the table
// below that level.
unsigned Prefix(Code c, int level) { return c.code >> (c.length - 8 * (level + 1)); }

// Tables the list's tree needs: the root, and one for every distinct prefix
// at every level. 0 when a code does not fit the lookup.
int CountTables(const short* list) {
    const int count = list[0];
    int tables = 1;
    for (int i = 0; i < count; ++i) {
        const Code c = CodeAt(list, i);
        if (c.length < 1 || c.length > kMaxCodeBits)
            return 0;
        for (int level = 0; level < Levels(c.length); ++level) {
            bool seen = false;
            for (int j = 0; j < i && !seen; ++j) {
                const Code d = CodeAt(list, j);
                seen = Levels(d.length) > level && Prefix(d, level) == Prefix(c, level);
            }
            tables += seen ? 0 : 1;
        }
    }
    return tables;
}

bool SymbolsFit(const short* list) {
    const long last = static_cast<long>(list[1]) + list[0] - 1;
    return list[0] < 0 || last <= INT16_MAX;
}

// Enters one code into `tree`, numbering new sub-tables from *used on.
void InsertCode(HuffDecodeEntry* tree, int* used, Code c, int symbol) {
    HuffDecodeEntry* table = tree;
    for (int level = 0; level < Levels(c.length); ++level) {
        HuffDecodeEntry* entry = table + (Prefix(c, level) & 0xffu);
        if (entry->next == 0)
            entry->next = static_cast<uint8_t>((*used)++);
        table = tree + entry->next * kHuffTableEntries;
    }
    // The last `rest` bits sit at the top of the 8-bit index; every value of
    // the bits below them selects the same code.
    const int rest = c.length - 8 * Levels(c.length);
    const unsigned first = (c.code & ((1u << rest) - 1u)) << (8 - rest);
    const unsigned span = 1u << (8 - rest);
    for (unsigned i = 0; i < span; ++i) {
        table[first + i].symbol = static_cast<int16_t>(symbol);
        table[first + i].length = static_cast<uint8_t>(c.length);
    }
}

}  // namespace

int BuildHuffDecodeTable(DecodeInstance_t* decoder, const short* list, void** out) {
    const int tables = CountTables(list);
    if (tables == 0 || tables > kMaxTables || !SymbolsFit(list))
        return 1;
    const unsigned bytes =
        static_cast<unsigned>(tables) * kHuffTableEntries * sizeof(HuffDecodeEntry);
    // Zero-filled: every entry completes no code and leads nowhere.
    auto* tree = static_cast<HuffDecodeEntry*>(decoder->support->QVAllocPtrSet(bytes, 0));
    if (tree == nullptr)
        return 1;
    int used = 1;
    for (int i = 0; i < list[0]; ++i)
        InsertCode(tree, &used, CodeAt(list, i), list[1] + i);
    *out = tree;
    return 0;
}

void FreeHuffDecodeTable(DecodeInstance_t* decoder, void* table) {
    if (table != nullptr)
        decoder->support->QVFreePtr(table);
}
