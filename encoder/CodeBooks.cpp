/*
 * Builds the encoder's lookups from the decoder's own code tables, so both sides share one set of
 * codes. TcoefSymbol maps an event to a symbol, and the tcoef book's Get maps that symbol to its
 * code. CodeBooks builds everything on its first call.
 */
#include "encoder/CodeBooks.h"

#include <cstddef>

#include "decoder/CodeTables.h"
#include "decoder/DecompressBlock.h"

namespace qvenc {

namespace {
// TCOEF symbols 0..57 have LAST 0, 58..101 LAST 1.
constexpr int kFirstLastSymbol = 58;
constexpr int kTcoefEvents = 102;
}  // namespace

CodeBook::CodeBook(const short* list) : first_(list[1]) {
    codes_.resize(static_cast<size_t>(list[0]));
    // After the count and first symbol, the list holds length and code pairs: entry 0 sits at
    // list[2] and list[3].
    for (int i = 0; i < list[0]; ++i) {
        codes_[i].length = list[2 + 2 * i];
        codes_[i].code = static_cast<uint16_t>(list[3 + 2 * i]);
    }
}

VlcCode CodeBook::Get(int symbol) const {
    int i = symbol - first_;
    if (i < 0 || i >= count())
        return VlcCode{};
    return codes_[i];
}

EncoderCodeBooks::EncoderCodeBooks()
    : mcbpc_intra(::mcbpc_intra),
      mcbpc_inter(::mcbpc_inter),
      cbpy(::cbpy_vlc),
      mvd(::mvd_vlc),
      tcoef(::runlen_vlc) {
    // Events that no symbol fills below keep -1, which sends the block writer to the escape.
    for (auto& by_last : tcoef_symbol_)
        for (auto& by_run : by_last)
            for (int16_t& symbol : by_run)
                symbol = -1;
    for (int s = 0; s < kTcoefEvents; ++s) {
        int last = s >= kFirstLastSymbol ? 1 : 0;
        tcoef_symbol_[last][RunTable[s]][LevelTable[s]] = static_cast<int16_t>(s);
    }
}

int EncoderCodeBooks::TcoefSymbol(int last, int run, int abs_level) const {
    if (run < 0 || run > 63 || abs_level < 1 || abs_level > kMaxTableLevel)
        return -1;
    return tcoef_symbol_[last != 0][run][abs_level];
}

const EncoderCodeBooks& CodeBooks() {
    static const EncoderCodeBooks books;
    return books;
}

}  // namespace qvenc
