// TCOEF events outside the common path: the escape codes of both versions
// (read from the block loop's window when all their fields are in the data),
// and the careful reading of any event with every failure rule near the end
// of the data or at a pattern that is no code. Internal to the block layer.
#pragma once

#include <cstdint>

#include "decoder/CodeTables.h"
#include "decoder/Huffman.h"
#include "decoder/QVBitStream.h"

constexpr int kLastOfFirstGroup = 57;      // TCOEF symbols above have LAST 1
constexpr unsigned kEscapeBits = 15;       // H.263: LAST 1, RUN 6, LEVEL 8
constexpr unsigned kShortEscapeBits = 14;  // LAST 1, RUN 6, LEVEL 7
constexpr unsigned kLongEscapeBits = 18;   // LAST 1, RUN 6, LEVEL 11

// One event with its LEVEL as magnitude and sign, the form dequantisation
// takes without a branch on the sign.
struct TcoefEvent_t {
    int last;
    int run;
    int magnitude;  // |LEVEL|
    int negate;     // -1 for a negative LEVEL, else 0
    int nonzero;    // -1 unless LEVEL is 0, which gives a coefficient of 0
};

static inline TcoefEvent_t EventOf(int last, int run, int level) {
    const int negate = level >> 31;
    return {last, run, (level ^ negate) - negate, negate, -static_cast<int>(level != 0)};
}

// Two's complement value of the low `bits` bits of v.
static inline int SignExtend(unsigned v, unsigned bits) {
    const unsigned sign = 1u << (bits - 1);
    const unsigned field = v & ((sign << 1) - 1u);
    return static_cast<int>(field ^ sign) - static_cast<int>(sign);
}

// The event of a LAST / RUN / LEVEL field of `level_bits` LEVEL bits in the
// low bits of v; bits above LAST are ignored.
static inline TcoefEvent_t SplitEscape(unsigned v, unsigned level_bits) {
    return EventOf(static_cast<int>(v >> (level_bits + 6)) & 1,
                   static_cast<int>(v >> level_bits) & 63, SignExtend(v, level_bits));
}

// The escape fields from the window `rest` that follows the escape code:
// bits needed (format selector included) and LEVEL bits.
struct EscapeLayout_t {
    unsigned bits;
    unsigned level_bits;
};

static inline EscapeLayout_t EscapeLayoutOf(int version, uint32_t rest) {
    if (version == 0)
        return {kEscapeBits, 8};
    if ((rest >> 31) == 0)
        return {1 + kShortEscapeBits, 7};
    return {1 + kLongEscapeBits, 11};
}

// The escape code with all its fields within the `room` bits left of the
// data, from the window `w` at the reader: advances past them and returns
// true; otherwise consumes nothing and returns false.
static inline bool TakeEscape(fifo_t* f, HuffDecodeEntry e, uint32_t w, uint32_t room, int version,
                              TcoefEvent_t* ev) {
    const uint32_t length = e.length;
    if (e.symbol != kTcoefEscape || length == 0)
        return false;
    const uint32_t rest = w << length;
    const EscapeLayout_t layout = EscapeLayoutOf(version, rest);
    if (room < length + layout.bits)
        return false;
    f->bit_pos += length + layout.bits;
    *ev = SplitEscape(rest >> (32 - layout.bits), layout.level_bits);
    return true;
}

// Any event, step by step, with every failure rule, from the entry `e` the
// lookup found at the reader: what the block loop's short ways leave to it.
// A failed lookup (error recorded here) ends the block: LAST 1 with a zero
// coefficient at the current position.
TcoefEvent_t ReadEventCarefully(fifo_t* fifo, HuffDecodeEntry e, int version);
