// The stored code lists and the decode trees built from them: the lists are
// prefix-free and leave exactly the standard's unused code space; every tree
// decodes every 16-bit window the way a brute-force search of its list does;
// table counts, failed builds and the lookup's failure contract.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/Huffman.h"
#include "tests/support/BitWriter.h"
#include "tests/support/CountingAllocator.h"

namespace {

struct ListCase {
    const char* name;
    const short* list;
    int count;
    int first;
    int longest;
    int tables;
    // Code space that no code of the list covers (for MCBPC of inter
    // pictures this includes the omitted indices 21 to 24).
    std::vector<std::string> unused;
};

const std::vector<ListCase>& Lists() {
    static const std::vector<ListCase> cases = {
        {"mcbpc_intra", mcbpc_intra, 9, 0, 9, 2, {"000000000", "00000001", "0000001"}},
        {"mcbpc_inter", mcbpc_inter, 21, 0, 9, 4, {"000000000"}},
        {"cbpy_vlc", cbpy_vlc, 16, 0, 6, 1, {"00000"}},
        {"mvd_vlc", mvd_vlc, 64, -32, 13, 7, {"000000000000", "000000000001", "0000000000100"}},
        {"runlen_vlc", runlen_vlc, 103, 0, 12, 18, {"000000000"}},
    };
    return cases;
}

std::string CodeString(const short* list, int i) {
    const int length = list[2 + 2 * i];
    const unsigned code = static_cast<unsigned short>(list[3 + 2 * i]);
    std::string s;
    for (int b = length - 1; b >= 0; --b)
        s += ((code >> b) & 1u) ? '1' : '0';
    return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string Bits16(unsigned w) {
    std::string s;
    for (int b = 15; b >= 0; --b)
        s += ((w >> b) & 1u) ? '1' : '0';
    return s;
}

// A support object and the bare decoder record BuildHuffDecodeTable needs.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        decoder_.support = new (&support_storage_) CQuorvaneSupport(alloc_.get());
        OpenFifo(alloc_.get(), &fifo_);
        ASSERT_NE(fifo_, nullptr);
        decoder_.fifo = fifo_;
        fifo_bytes_ = alloc_.live_bytes();
    }
    void TearDown() override {
        CloseFifo(fifo_);
        EXPECT_EQ(alloc_.live_blocks(), 0u);
        EXPECT_EQ(alloc_.bad_deletes(), 0u);
    }
    void* Build(const short* list) {
        void* tree = nullptr;
        EXPECT_EQ(BuildHuffDecodeTable(&decoder_, list, &tree), 0);
        return tree;
    }
    void Point(std::vector<uint8_t>& data, unsigned bits) {
        SetFifoBuffer(fifo_, data.data(), static_cast<int>(data.size()), bits, 0);
    }
    CountingAllocator alloc_;
    alignas(CQuorvaneSupport) unsigned char support_storage_[sizeof(CQuorvaneSupport)];
    DecodeInstance_t decoder_{};
    fifo_t* fifo_ = nullptr;
    size_t fifo_bytes_ = 0;
};

// Tables reachable from `table`, itself included.
int CountTables(const HuffDecodeEntry* tree, const HuffDecodeEntry* table) {
    int n = 1;
    for (int i = 0; i < kHuffTableEntries; ++i)
        if (const HuffDecodeEntry* next = HuffNextTable(tree, table[i]))
            n += CountTables(tree, next);
    return n;
}

int CountTables(const void* tree) {
    const auto* root = static_cast<const HuffDecodeEntry*>(tree);
    return CountTables(root, root);
}

TEST(CodeListTest, ShapeAndPrefixFreedom) {
    for (const ListCase& c : Lists()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list[0], c.count);
        EXPECT_EQ(c.list[1], c.first);
        int longest = 0;
        std::vector<std::string> codes;
        for (int i = 0; i < c.count; ++i) {
            const int length = c.list[2 + 2 * i];
            ASSERT_GE(length, 1);
            ASSERT_LE(length, 16);
            // No code bits above its length.
            EXPECT_EQ(static_cast<unsigned short>(c.list[3 + 2 * i]) >> length, 0) << i;
            longest = length > longest ? length : longest;
            codes.push_back(CodeString(c.list, i));
        }
        EXPECT_EQ(longest, c.longest);
        for (size_t i = 0; i < codes.size(); ++i) {
            for (size_t j = 0; j < codes.size(); ++j) {
                if (i != j) {
                    EXPECT_FALSE(StartsWith(codes[j], codes[i])) << codes[i] << " " << codes[j];
                }
            }
            for (const std::string& u : c.unused)
                EXPECT_FALSE(StartsWith(codes[i], u) || StartsWith(u, codes[i])) << codes[i];
        }
        // The codes and the unused prefixes together fill the code space.
        double space = 0;
        for (const std::string& s : codes)
            space += 1.0 / static_cast<double>(1u << s.size());
        for (const std::string& u : c.unused)
            space += 1.0 / static_cast<double>(1u << u.size());
        EXPECT_DOUBLE_EQ(space, 1.0);
    }
}

// Codes read off the standard's tables, a few from every list, with the
// special symbols.
TEST(CodeListTest, KnownCodes) {
    struct Case {
        const short* list;
        int symbol;
        const char* code;
    };
    const Case cases[] = {
        {mcbpc_intra, 0, "1"},           {mcbpc_intra, 4, "0001"},
        {mcbpc_intra, 7, "000011"},      {mcbpc_intra, kMcbpcIntraStuffing, "000000001"},
        {mcbpc_inter, 0, "1"},           {mcbpc_inter, 3, "000101"},
        {mcbpc_inter, 11, "00000101"},   {mcbpc_inter, 15, "0000011"},
        {mcbpc_inter, 19, "000000010"},  {mcbpc_inter, kMcbpcInterStuffing, "000000001"},
        {cbpy_vlc, 0, "0011"},           {cbpy_vlc, 6, "000010"},
        {cbpy_vlc, 15, "11"},            {mvd_vlc, -32, "0000000000101"},
        {mvd_vlc, -1, "011"},            {mvd_vlc, 0, "1"},
        {mvd_vlc, 1, "010"},             {mvd_vlc, 31, "0000000000110"},
        {mvd_vlc, 10, "0000010010"},     {runlen_vlc, 0, "10"},
        {runlen_vlc, 11, "00000100000"}, {runlen_vlc, 57, "000001010111"},
        {runlen_vlc, 58, "0111"},        {runlen_vlc, 101, "000001011111"},
        {runlen_vlc, kTcoefEscape, "0000011"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeString(c.list, c.symbol - c.list[1]), c.code) << c.symbol;
}

TEST(CodeListTest, DeltaQuant) {
    const int expected[4] = {-1, -2, 1, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nDeltaQuantTable[i], expected[i]);
}

TEST_F(TreeTest, TableCountsAndAllocations) {
    for (const ListCase& c : Lists()) {
        SCOPED_TRACE(c.name);
        void* tree = Build(c.list);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(CountTables(tree), c.tables);
        // Root and sub-tables in one block of four-byte entries, besides the
        // reader.
        EXPECT_EQ(alloc_.live_blocks(), 2u);
        EXPECT_EQ(sizeof(HuffDecodeEntry), 4u);
        const unsigned tree_bytes = static_cast<unsigned>(c.tables) * kHuffTableEntries * 4u;
        EXPECT_EQ(alloc_.live_bytes() - fifo_bytes_,
                  QVAllocPtrRequest(tree_bytes) + kAllocHeaderSize);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(tree) % 32, 0u);
        FreeHuffDecodeTable(&decoder_, tree);
        EXPECT_EQ(alloc_.live_blocks(), 1u);
    }
}

// Every 16-bit window decodes exactly as a search of the list for the code
// that begins it, and fails with 12 without consuming anything when none
// does.
TEST_F(TreeTest, EveryWindowMatchesTheList) {
    for (const ListCase& c : Lists()) {
        SCOPED_TRACE(c.name);
        void* tree = Build(c.list);
        std::vector<uint8_t> data(2);
        for (unsigned w = 0; w < 0x10000; ++w) {
            data[0] = static_cast<uint8_t>(w >> 8);
            data[1] = static_cast<uint8_t>(w);
            Point(data, 16);
            int expected = -1000;
            int expected_length = 0;
            for (int i = 0; i < c.count; ++i) {
                const int length = c.list[2 + 2 * i];
                const unsigned code = static_cast<unsigned short>(c.list[3 + 2 * i]);
                if ((w >> (16 - length)) == code) {
                    expected = c.first + i;
                    expected_length = length;
                }
            }
            int symbol = -1000;
            const bool found = HuffLookup(fifo_, tree, &symbol);
            ASSERT_EQ(found, expected_length != 0) << Bits16(w);
            ASSERT_EQ(symbol, expected) << Bits16(w);
            ASSERT_EQ(fifo_->bit_pos, static_cast<uint32_t>(expected_length)) << Bits16(w);
            ASSERT_EQ(GetLastFifoError(fifo_), found ? 0 : 12) << Bits16(w);
        }
        FreeHuffDecodeTable(&decoder_, tree);
    }
}

TEST_F(TreeTest, McbpcIntraEntries) {
    auto* root = static_cast<HuffDecodeEntry*>(Build(mcbpc_intra));
    for (int i = 128; i < 256; ++i) {
        EXPECT_EQ(root[i].symbol, 0);
        EXPECT_EQ(root[i].length, 1);
        EXPECT_EQ(HuffNextTable(root, root[i]), nullptr);
    }
    const HuffDecodeEntry* sub = HuffNextTable(root, root[0]);
    ASSERT_NE(sub, nullptr);
    for (int i = 128; i < 256; ++i) {
        EXPECT_EQ(sub[i].symbol, kMcbpcIntraStuffing);
        EXPECT_EQ(sub[i].length, 9);
    }
    FreeHuffDecodeTable(&decoder_, root);
}

TEST_F(TreeTest, MvdEntries) {
    auto* root = static_cast<HuffDecodeEntry*>(Build(mvd_vlc));
    for (int i = 128; i < 256; ++i) {
        EXPECT_EQ(root[i].symbol, 0);
        EXPECT_EQ(root[i].length, 1);
    }
    FreeHuffDecodeTable(&decoder_, root);
}

// Codes at the very end of the data: a code that fits exactly decodes; one
// bit short, the lookup records 4 and consumes nothing. The codes end in a 0
// bit, so the window reads the same whether the missing bit is still in the
// buffer or lies past its end.
TEST_F(TreeTest, CodesAtTheEndOfData) {
    struct Case {
        const short* list;
        int symbol;
        unsigned lead_bits;  // bits before the code
    };
    const Case cases[] = {
        {mvd_vlc, 31, 0},     {mvd_vlc, 31, 5},     {runlen_vlc, 17, 3}, {runlen_vlc, 0, 7},
        {mcbpc_intra, 6, 1},  {mcbpc_inter, 19, 12}, {cbpy_vlc, 6, 0},
    };
    for (const Case& c : cases) {
        void* tree = Build(c.list);
        BitWriter w;
        w.Put(0, c.lead_bits).PutCode(c.list, c.symbol);
        std::vector<uint8_t> data = w.Take();
        const unsigned end = static_cast<unsigned>(w.bits());
        for (unsigned bits : {end, end - 1}) {
            std::vector<uint8_t> exact(data.begin(), data.begin() + (bits + 7) / 8);
            Point(exact, bits);
            fifo_->bit_pos = c.lead_bits;
            int symbol = 777;
            const bool found = HuffLookup(fifo_, tree, &symbol);
            EXPECT_EQ(found, bits == end) << c.symbol;
            EXPECT_EQ(symbol, bits == end ? c.symbol : 777);
            EXPECT_EQ(fifo_->bit_pos, bits == end ? end : c.lead_bits);
            EXPECT_EQ(GetLastFifoError(fifo_), bits == end ? 0 : 4);
        }
        FreeHuffDecodeTable(&decoder_, tree);
    }
}

TEST_F(TreeTest, SpecialPatterns) {
    struct Case {
        const short* list;
        uint32_t bits;
        unsigned n;
        int symbol;  // -1: no code
    };
    const Case cases[] = {
        {runlen_vlc, 0b0000011, 7, kTcoefEscape},
        {runlen_vlc, 0b10, 2, 0},
        {mcbpc_inter, 0, 16, -1},
        {mcbpc_intra, 0, 16, -1},
        {mvd_vlc, 0b0000000000101, 13, -32},
    };
    for (const Case& c : cases) {
        void* tree = Build(c.list);
        BitWriter w;
        w.Put(c.bits, c.n).Put(0, 16);
        std::vector<uint8_t> data = w.Take();
        Point(data, static_cast<unsigned>(w.bits()));
        int symbol = 555;
        EXPECT_EQ(HuffLookup(fifo_, tree, &symbol), c.symbol != -1);
        EXPECT_EQ(symbol, c.symbol == -1 ? 555 : c.symbol);
        EXPECT_EQ(fifo_->bit_pos, c.symbol == -1 ? 0u : c.n);
        EXPECT_EQ(GetLastFifoError(fifo_), c.symbol == -1 ? 12 : 0);
        FreeHuffDecodeTable(&decoder_, tree);
    }
}

// A build whose allocation fails returns 1, leaves *out alone and leaves
// nothing of the tree allocated.
TEST_F(TreeTest, FailedBuildsReleaseEverything) {
    for (const ListCase& c : Lists()) {
        SCOPED_TRACE(c.name);
        alloc_.FailAt(1);
        void* out = &alloc_;
        EXPECT_EQ(BuildHuffDecodeTable(&decoder_, c.list, &out), 1);
        EXPECT_EQ(out, static_cast<void*>(&alloc_));
        EXPECT_EQ(alloc_.live_blocks(), 1u);
        alloc_.FailAt(2);
        void* tree = nullptr;
        EXPECT_EQ(BuildHuffDecodeTable(&decoder_, c.list, &tree), 0);
        FreeHuffDecodeTable(&decoder_, tree);
        alloc_.FailAt(0);
    }
}

// A stored list from (length, code) pairs, symbols from `first` on.
std::vector<short> MakeList(int first, const std::vector<std::pair<int, unsigned>>& codes) {
    std::vector<short> list = {static_cast<short>(codes.size()), static_cast<short>(first)};
    for (const auto& c : codes) {
        list.push_back(static_cast<short>(c.first));
        list.push_back(static_cast<short>(c.second));
    }
    return list;
}

// The tree's block holds exactly the tables its codes reach, at every
// depth: one sub-table per distinct prefix of each level, however the codes
// that share it are ordered.
TEST_F(TreeTest, BlockHoldsExactlyTheTablesReached) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, unsigned>> codes;
        int tables;
    };
    const Case cases[] = {
        {"codes of 8 bits or fewer", {{1, 1u}, {8, 1u}, {8, 0u}}, 1},
        {"9-bit codes sharing a first byte", {{9, 0u}, {1, 1u}, {9, 1u}}, 2},
        {"16-bit codes under two first bytes", {{16, 0x0001u}, {1, 1u}, {16, 0x0101u}, {16, 0x0002u}},
         3},
        {"24-bit codes apart in the second byte",
         {{24, 0x000101u}, {1, 1u}, {24, 0x000201u}, {24, 0x000102u}},
         4},
        {"a 24-bit code under a first byte of 16-bit codes",
         {{16, 0x0001u}, {24, 0x000201u}, {1, 1u}, {16, 0x0101u}},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<short> list = MakeList(0, c.codes);
        void* tree = Build(list.data());
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(CountTables(tree), c.tables);
        const unsigned tree_bytes = static_cast<unsigned>(c.tables) * kHuffTableEntries * 4u;
        EXPECT_EQ(alloc_.live_bytes() - fifo_bytes_,
                  QVAllocPtrRequest(tree_bytes) + kAllocHeaderSize);
        FreeHuffDecodeTable(&decoder_, tree);
    }
}

// Lists beyond the stored ones: a unary code of up to 24 bits takes three
// table steps, as many 16-bit codes as the entries can number still build,
// and lists the four-byte entries cannot hold are refused with nothing
// allocated.
TEST_F(TreeTest, ListsOfOtherShapes) {
    // "1", "01", ..., twenty-three 0 bits and a 1: the codes longer than 8
    // bits share the root's entry 0, those longer than 16 entry 0 of that
    // sub-table.
    std::vector<std::pair<int, unsigned>> unary;
    for (int length = 1; length <= 24; ++length)
        unary.push_back({length, 1u});
    const std::vector<short> unary_list = MakeList(5, unary);
    void* tree = Build(unary_list.data());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(CountTables(tree), 3);
    for (int length = 1; length <= 24; ++length) {
        BitWriter w;
        w.Put(1, static_cast<unsigned>(length)).Put(0x2b, 8);
        std::vector<uint8_t> data = w.Take();
        Point(data, static_cast<unsigned>(w.bits()));
        int symbol = -1;
        EXPECT_TRUE(HuffLookup(fifo_, tree, &symbol)) << length;
        EXPECT_EQ(symbol, 4 + length);
        EXPECT_EQ(fifo_->bit_pos, static_cast<uint32_t>(length));
    }
    FreeHuffDecodeTable(&decoder_, tree);

    // 255 16-bit codes with distinct first bytes need the root and 255
    // sub-tables, as many as an entry can number; one more is refused.
    std::vector<std::pair<int, unsigned>> wide;
    for (unsigned i = 0; i < 256; ++i)
        wide.push_back({16, i << 8 | 0x5a});
    const std::vector<short> most(MakeList(0, {wide.begin(), wide.end() - 1}));
    tree = Build(most.data());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(CountTables(tree), 256);
    std::vector<uint8_t> data = {0xfe, 0x5a};
    Point(data, 16);
    int symbol = -1;
    EXPECT_TRUE(HuffLookup(fifo_, tree, &symbol));
    EXPECT_EQ(symbol, 254);
    FreeHuffDecodeTable(&decoder_, tree);

    struct Refused {
        const char* name;
        std::vector<short> list;
    };
    const Refused refused[] = {
        {"256 sub-tables", MakeList(0, wide)},
        {"a code of 0 bits", MakeList(0, {{1, 1u}, {0, 0u}})},
        {"a code of 33 bits", MakeList(0, {{1, 1u}, {33, 1u}})},
        {"symbols past int16", MakeList(32767, {{1, 1u}, {1, 0u}})},
    };
    for (const Refused& r : refused) {
        void* out = &alloc_;
        EXPECT_EQ(BuildHuffDecodeTable(&decoder_, r.list.data(), &out), 1) << r.name;
        EXPECT_EQ(out, static_cast<void*>(&alloc_)) << r.name;
        EXPECT_EQ(alloc_.live_blocks(), 1u) << r.name;
    }
}

}  // namespace
