#include "decoder/Huffman.h"

#include "decoder/DecodeInstance.h"

namespace {

constexpr unsigned kTableBytes = kHuffTableEntries * sizeof(HuffDecodeEntry);

// A zero-filled table: every entry completes no code and leads nowhere.
HuffDecodeEntry* NewTable(CQuorvaneSupport* support) {
    return static_cast<HuffDecodeEntry*>(support->QVAllocPtrSet(kTableBytes, 0));
}

// Enters one code into the tree below `root`, allocating the sub-tables its
// leading bytes need. False when an allocation fails.
bool InsertCode(CQuorvaneSupport* support, HuffDecodeEntry* root, int length, unsigned code,
                int symbol) {
    // A code of exactly 8 or 16 bits ends on a table boundary: it fills one
    // entry of the table its last byte indexes, not a table of its own.
    int levels = length / 8;
    int rest = length % 8;
    if (rest == 0) {
        --levels;
        rest = 8;
    }
    HuffDecodeEntry* table = root;
    for (int level = 0; level < levels; ++level) {
        unsigned index = (code >> (length - 8 * (level + 1))) & 0xffu;
        HuffDecodeEntry* entry = table + index;
        if (entry->next == nullptr) {
            entry->next = NewTable(support);
            if (entry->next == nullptr)
                return false;
        }
        table = entry->next;
    }
    // The last `rest` bits sit at the top of the 8-bit index; every value of
    // the bits below them selects the same code.
    unsigned first = (code & ((1u << rest) - 1u)) << (8 - rest);
    unsigned span = 1u << (8 - rest);
    for (unsigned i = 0; i < span; ++i) {
        table[first + i].symbol = symbol;
        table[first + i].length = length;
    }
    return true;
}

}  // namespace

int BuildHuffDecodeTable(DecodeInstance_t* decoder, const short* list, void** out) {
    CQuorvaneSupport* support = decoder->support;
    HuffDecodeEntry* root = NewTable(support);
    if (root == nullptr)
        return 1;
    const int count = list[0];
    const int first = list[1];
    for (int i = 0; i < count; ++i) {
        const int length = list[2 + 2 * i];
        const unsigned code = static_cast<unsigned short>(list[3 + 2 * i]);
        if (!InsertCode(support, root, length, code, first + i)) {
            FreeHuffDecodeTable(decoder, root);
            return 1;
        }
    }
    *out = root;
    return 0;
}

void FreeHuffDecodeTable(DecodeInstance_t* decoder, void* table) {
    if (table == nullptr)
        return;
    auto* entries = static_cast<HuffDecodeEntry*>(table);
    for (int i = 0; i < kHuffTableEntries; ++i)
        FreeHuffDecodeTable(decoder, entries[i].next);
    decoder->support->QVFreePtr(table);
}
