// Code lookup for writing: symbol -> (code, length), built from the stored
// code lists the decoder builds its trees from, so both sides share one
// source of truth.
#pragma once

#include <cstdint>
#include <vector>

namespace qvenc {

struct VlcCode {
    uint32_t code = 0;  // right-aligned
    int length = 0;     // bits; 0 for a symbol the list does not hold
};

class CodeBook {
public:
    explicit CodeBook(const short* list);
    // The code of `symbol`; length 0 when it is outside the list.
    VlcCode Get(int symbol) const;
    int first() const { return first_; }
    int count() const { return static_cast<int>(codes_.size()); }

private:
    int first_ = 0;
    std::vector<VlcCode> codes_;
};

// TCOEF events with a code of their own: LAST 0 or 1, RUN 0..63, |LEVEL| 1..12.
constexpr int kMaxTableLevel = 12;

struct EncoderCodeBooks {
    EncoderCodeBooks();
    // TCOEF symbol of an event, or -1 when it needs an escape.
    int TcoefSymbol(int last, int run, int abs_level) const;

    CodeBook mcbpc_intra;
    CodeBook mcbpc_inter;
    CodeBook cbpy;
    CodeBook mvd;
    CodeBook tcoef;

private:
    int16_t tcoef_symbol_[2][64][kMaxTableLevel + 1];
};

// Built on first use from the stored lists and the run/level tables.
const EncoderCodeBooks& CodeBooks();

}  // namespace qvenc
