// The block layer: TCOEF events with both escape formats, dequantisation, the
// zigzag scan and the choice of inverse DCT.
#include "decoder/DecompressBlock.h"

#include <cstdint>
#include <cstring>

#include "decoder/CodeTables.h"
#include "decoder/CoefficientEscape.h"
#include "decoder/Huffman.h"

namespace {

// The scan order, local to this unit so that position-independent code
// reaches it without a global offset table, by the scan position after the
// coefficient: raster[n] is the raster index of scan position n - 1, so
// that the block loop indexes it with the position it goes on from.
struct ScanTable {
    unsigned char raster[kCoefficientEntries + 1];
};

constexpr ScanTable MakeScanTable() {
    ScanTable t{};
    for (int i = 0; i < kCoefficientEntries; ++i)
        t.raster[i + 1] = nInverseZigzag[i];
    return t;
}

constexpr ScanTable kScan = MakeScanTable();

int LevelOf(TcoefEvent_t ev) { return (ev.magnitude ^ ev.negate) - ev.negate; }

// RUN, LAST and |LEVEL| of every event symbol in one load: RUN in bits 0 to
// 5, LAST in bit 6, |LEVEL| from bit 8 on.
struct EventTable {
    uint16_t packed[kTcoefEscape];
};

constexpr EventTable MakeEventTable() {
    EventTable t{};
    for (int s = 0; s < kTcoefEscape; ++s) {
        const int last = s > kLastOfFirstGroup ? 1 : 0;
        t.packed[s] = static_cast<uint16_t>(RunTable[s] | last << 6 | LevelTable[s] << 8);
    }
    return t;
}

constexpr EventTable kEvents = MakeEventTable();

// The event of a table symbol 0 to 101 and its sign bit.
TcoefEvent_t TableEvent(int symbol, unsigned sign) {
    const unsigned packed = kEvents.packed[symbol];
    return {static_cast<int>(packed >> 6) & 1, static_cast<int>(packed & 63u),
            static_cast<int>(packed >> 8), -static_cast<int>(sign), -1};
}

// Short events: a table code (at most 12 bits) and its sign bit, decoded in
// one step from the first 13 bits of the window through the decoder's
// short_events (see DecodeInstance.h), 16 bits an entry: in bits 0 to 3 the
// bits the event takes, the sign in bit 4, |LEVEL| in bits 5 to 8, and from
// bit 9 on the event's advance, RUN + 1 plus 64 for LAST (a table RUN is at
// most 40), so that the block loop takes each field with one instruction.
// Where the 13 bits begin with the escape code the entry is the code's
// length from bit 9 on alone (bits 0 to 3 zero), so that the block loop
// reads the escape's fields from the same window; where they begin no code
// it is 0.
constexpr unsigned kShortTakenMask = 15;
constexpr unsigned kShortSignShift = 4;
constexpr unsigned kShortMagnitudeShift = 5;
constexpr unsigned kShortAdvanceShift = 9;

uint16_t ShortEventEntry(const HuffDecodeEntry* tree, unsigned pattern) {
    const HuffDecodeEntry e = HuffFind(tree, pattern << (32 - kShortEventBits));
    if (e.length == 0 || e.length >= kShortEventBits || e.symbol < 0 || e.symbol > kTcoefEscape)
        return 0;
    if (e.symbol == kTcoefEscape)
        return static_cast<uint16_t>(e.length << kShortAdvanceShift);
    const unsigned sign = (pattern >> (kShortEventBits - 1 - e.length)) & 1u;
    const unsigned packed = kEvents.packed[e.symbol];
    // RUN + 1, and LAST (bit 6 of the packed event) counting 64.
    const unsigned advance = (packed & 127u) + 1u;
    return static_cast<uint16_t>((e.length + 1u) | sign << kShortSignShift |
                                 (packed >> 8) << kShortMagnitudeShift |
                                 advance << kShortAdvanceShift);
}

// The Take functions below read one event from the window `w` at the reader
// when all its bits lie within the `room` bits left of the data: FifoBitsLeft,
// or kNoEnd where the caller knows the event cannot reach the end.
constexpr uint32_t kNoEnd = 0xffffffffu;

// A short event: advances past it, stores its entry and returns true;
// otherwise consumes nothing and returns false.
inline bool TakeShortEvent(fifo_t* f, const uint16_t* short_events, uint32_t w, uint32_t room,
                           uint32_t* entry) {
    const uint32_t e = short_events[w >> (32 - kShortEventBits)];
    const uint32_t taken = e & kShortTakenMask;
    if (taken == 0 || taken > room)
        return false;
    f->bit_pos += taken;
    *entry = e;
    return true;
}

TcoefEvent_t ShortEvent(uint32_t entry) {
    const uint32_t advance = entry >> kShortAdvanceShift;
    return {static_cast<int>(advance >> 6) & 1, static_cast<int>(advance & 63u) - 1,
            static_cast<int>(entry >> kShortMagnitudeShift) & 15,
            -static_cast<int>((entry >> kShortSignShift) & 1u), -1};
}

// A table code (symbol 0 to 101) and its sign bit: advances past both,
// stores the sign and returns true; otherwise consumes nothing and returns
// false.
inline bool TakeTableCode(fifo_t* f, HuffDecodeEntry e, uint32_t w, uint32_t room,
                          unsigned* sign) {
    const uint32_t length = e.length;
    if (static_cast<uint16_t>(e.symbol) >= kTcoefEscape || length == 0 || room <= length)
        return false;
    f->bit_pos += length + 1;
    *sign = (w << length) >> 31;
    return true;
}

// One event whenever all its bits are in the data and its code is a table
// code or the escape: then advances past it and returns true; otherwise
// consumes nothing, leaves the entry in *e for ReadEventCarefully and
// returns false. Code, sign bit and escape fields all come from one window:
// TCOEF codes are at most 12 bits and the longest escape is the 7-bit code
// and 19 bits of fields, inside the 32 bits peeked.
inline bool TakeEvent(fifo_t* f, const HuffDecodeEntry* tree, const uint16_t* short_events,
                      int version, TcoefEvent_t* ev, HuffDecodeEntry* e) {
    const uint32_t w = FifoPeek32(f);
    const uint32_t room = FifoBitsLeft(f);
    uint32_t entry;
    if (TakeShortEvent(f, short_events, w, room, &entry)) {
        *ev = ShortEvent(entry);
        return true;
    }
    *e = HuffFind(tree, w);
    unsigned sign;
    if (TakeTableCode(f, *e, w, room, &sign)) {
        *ev = TableEvent(e->symbol, sign);
        return true;
    }
    return TakeEscape(f, *e, w, room, version, ev);
}

constexpr int OddPart(int quant) { return (quant & 1) != 0 ? quant : quant - 1; }

// DequantizeLevel on the level's two's complement value, with one clamp for
// both sides (a saturation on 32-bit ARM).
inline int DequantizeSigned(int level, int quant) {
    const int sign = (level > 0) - (level < 0);
    const int c = 2 * level * quant + sign * OddPart(quant);
    return c < -2048 ? -2048 : (c > 2047 ? 2047 : c);
}

// DequantizeLevel without a branch on the sign, which is as good as random.
inline int Dequantize(TcoefEvent_t ev, int quant, int odd_part) {
    // The clip on the level's own side: 2047 above, -2048 below.
    const int limit = 2047 - ev.negate;
    int c = 2 * ev.magnitude * quant + (odd_part & ev.nonzero);
    c = c < limit ? c : limit;
    return (c ^ ev.negate) - ev.negate;
}

// The coefficients of short events by quantiser (0 to 31) and by bits 4 to
// 8 of the entry, |LEVEL| and sign: q (2|L| + 1) for odd q, one less for
// even q, on the level's side. A table |LEVEL| is at most 12 and the
// quantiser at most 31, so none reaches the clip.
constexpr int kQuantisers = 32;
constexpr unsigned kMagnitudeSigns = 32;

struct ShortCoefficients {
    int16_t value[kQuantisers][kMagnitudeSigns];
};

constexpr ShortCoefficients MakeShortCoefficients() {
    ShortCoefficients t{};
    for (int q = 0; q < kQuantisers; ++q)
        for (unsigned i = 0; i < kMagnitudeSigns; ++i) {
            const int negate = -static_cast<int>(i & 1u);
            const int c = static_cast<int>(i >> 1) * 2 * q + OddPart(q);
            t.value[q][i] = static_cast<int16_t>((c ^ negate) - negate);
        }
    return t;
}

constexpr ShortCoefficients kShortCoefficients = MakeShortCoefficients();

int ShortCoefficient(const int16_t* coefficients, uint32_t entry) {
    return coefficients[(entry >> kShortSignShift) & (kMagnitudeSigns - 1)];
}

// One event as the block loop uses it: `advance`, RUN + 1 plus 64 for LAST
// (as in a short event's entry; an escape's RUN + 1 reaches 64, so LAST is
// exactly `advance` above 64), and the dequantised coefficient.
struct Step {
    uint32_t advance;
    int value;
};

constexpr uint32_t kLastAdvance = 64;

Step StepOf(TcoefEvent_t ev, int quant) {
    return {static_cast<uint32_t>(ev.run) + 1u + (ev.last != 0 ? kLastAdvance : 0u),
            Dequantize(ev, quant, OddPart(quant))};
}

// The block loop's own reader: the data from bit `pos` on, first bit most
// significant, in a word of the target's size (64 bits or 32), loaded for
// the bits up to position `refill` + 12 (so from `refill` on fewer than a
// lookup's 13 bits are left in it); bits past the end of the data load as
// zero, as in the decoder's reader. A lookup shifts the word by the bits it
// takes, so that the next lookup's bits are at its top at once, and the word
// is loaded again at `refill` (on a 64-bit target every six events or so).
// The decoder's reader gets only its position back at the end of the block:
// its cache stays right for its own position.
using BitWord = uintptr_t;
constexpr uint32_t kWordBits = sizeof(BitWord) * 8;

struct BlockReader {
    BitWord bits;
    uint32_t pos;
    uint32_t refill;
};

// The bits left in the word.
uint32_t Avail(const BlockReader& r) { return r.refill + (kShortEventBits - 1) - r.pos; }

// The bytes of a word from `byte` on, first most significant. With kNearEnd
// those at or past `end` are zero; without, the caller knows the word lies
// within the data, and it is one load and a byte swap.
template <bool kNearEnd>
inline BitWord LoadWord(const unsigned char* buffer, uint32_t byte, uint32_t end) {
    BitWord v = 0;
    if (!kNearEnd || byte + sizeof(BitWord) <= end) {
        std::memcpy(&v, buffer + byte, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if constexpr (sizeof v == sizeof(uint64_t))
            v = static_cast<BitWord>(__builtin_bswap64(v));
        else
            v = static_cast<BitWord>(__builtin_bswap32(static_cast<uint32_t>(v)));
#endif
        return v;
    }
    for (uint32_t i = 0; i < sizeof(BitWord); ++i)
        v = v << 8 | (byte + i < end ? buffer[byte + i] : 0u);
    return v;
}

// What a block reader needs of the data: its bytes, its length in bits and
// in bytes.
struct BlockData {
    const unsigned char* buffer;
    uint32_t bit_count;
    uint32_t bytes;
};

BlockData DataOf(const fifo_t* fifo) {
    return {fifo->buffer, fifo->bit_count, (fifo->bit_count + 7) >> 3};
}

// The word loaded for bit position `pos`.
template <bool kNearEnd>
inline void LoadAt(BlockReader* r, BlockData d, uint32_t pos) {
    const uint32_t skip = pos & 7u;
    r->pos = pos;
    r->refill = pos - skip + kWordBits - (kShortEventBits - 1);
    r->bits = LoadWord<kNearEnd>(d.buffer, pos >> 3, d.bytes) << skip;
}

template <bool kNearEnd>
inline void Reload(BlockReader* r, BlockData d) {
    LoadAt<kNearEnd>(r, d, r->pos);
}

// n bits (at most 26, at most those left in the word) taken.
inline void Consume(BlockReader* r, uint32_t n) {
    r->bits <<= n;
    r->pos += n;
}

// An escape of the fields `layout` whose code of `length` bits a short entry
// found, with all its fields within the `room` bits left of the data: reads
// it into *step and returns true; otherwise consumes nothing and returns
// false. The fields, at most 19 bits, are read from a word loaded again when
// fewer are left.
template <bool kNearEnd>
inline bool TakeBlockEscape(BlockReader* r, BlockData d, uint32_t length, uint32_t room,
                            EscapeLayout_t layout, int quant, Step* step) {
    if (room < length + layout.bits)
        return false;
    Consume(r, length);
    if (Avail(*r) < layout.bits)
        Reload<kNearEnd>(r, d);
    const auto fields = static_cast<uint32_t>(r->bits >> (kWordBits - layout.bits));
    Consume(r, layout.bits);
    const uint32_t last = (fields >> (layout.level_bits + 6)) & 1u;
    const uint32_t run = (fields >> layout.level_bits) & 63u;
    *step = {run + 1u + (last != 0 ? kLastAdvance : 0u),
             DequantizeSigned(SignExtend(fields, layout.level_bits), quant)};
    return true;
}

// An event that neither the short entry nor the escape's fields can take (a
// pattern that is no code, or bits beyond the end of the data), on the
// decoder's reader moved to the block reader's position, with every failure
// rule; the block reader is then loaded again at the event's end.
template <bool kNearEnd>
Step CarefulStep(const DecodeInstance_t* decoder, fifo_t* fifo, BlockReader* r, int version,
                 int quant) {
    fifo->bit_pos = r->pos;
    const auto* tree = static_cast<const HuffDecodeEntry*>(decoder->support->tcoef_table);
    const HuffDecodeEntry e = HuffFind(tree, FifoPeek32(fifo));
    const TcoefEvent_t ev = ReadEventCarefully(fifo, e, version);
    LoadAt<kNearEnd>(r, DataOf(fifo), fifo->bit_pos);
    return StepOf(ev, quant);
}

// A step packed in one 64-bit value, the coefficient in the high half, as
// LongStep returns it: 32-bit ARM returns that in two registers, a
// structure through memory.
uint64_t Packed(Step step) {
    return static_cast<uint64_t>(static_cast<uint32_t>(step.value)) << 32 | step.advance;
}

Step Unpacked(uint64_t packed) {
    return {static_cast<uint32_t>(packed), static_cast<int>(static_cast<uint32_t>(packed >> 32))};
}

// Any event that is no short event (`entry` is that of the lookup): an
// escape, or the careful way. Out of line, on a copy of the block reader and
// taking what it needs of the data from the decoder's reader, so that the
// block loop keeps its reader and its other values in registers, spending
// none on this rarer path's needs.
template <bool kNearEnd>
[[gnu::noinline]] uint64_t LongStep(const DecodeInstance_t* decoder, fifo_t* fifo, BlockReader* r,
                                    uint32_t entry, uint32_t room, int version, int quant) {
    Step step;
    // An escape: its code's length, and no bits taken. Version 0 has one
    // layout, which the fields' reading then takes as constants; version 1
    // has its format selector in the bit after the code, within the 13 bits
    // of the lookup.
    const uint32_t length = entry >> kShortAdvanceShift;
    if ((entry & kShortTakenMask) == 0 && length != 0) {
        const BlockData d = DataOf(fifo);
        const auto selector = static_cast<uint32_t>((r->bits << length) >> (kWordBits - 1));
        const EscapeLayout_t layout = EscapeLayoutOf(version, selector << 31);
        if (version == 0) {
            if (TakeBlockEscape<kNearEnd>(r, d, length, room, EscapeLayoutOf(0, 0), quant, &step))
                return Packed(step);
        } else if (TakeBlockEscape<kNearEnd>(r, d, length, room, layout, quant, &step)) {
            return Packed(step);
        }
    }
    return Packed(CarefulStep<kNearEnd>(decoder, fifo, r, version, quant));
}

// An intra block's INTRADC from the block reader, as ReadIntraDc reads it:
// a field beyond the end of the data reads as 0, records error 4 and takes
// nothing.
template <bool kNearEnd>
unsigned TakeIntraDc(BlockReader* r, const BlockData& d, fifo_t* fifo) {
    if (kNearEnd && d.bit_count - r->pos < kIntraDcBits) {
        fifo->error = kFifoOutOfBits;
        return 0;
    }
    const auto field = static_cast<unsigned>(r->bits >> (kWordBits - kIntraDcBits));
    Consume(r, kIntraDcBits);
    return IntraDcOf(field);
}

// The most bits one block's events can take: 65 events (64 that store, as
// the scan position grows by at least one per event, then one whose RUN
// carries it past the end) of at most 26 bits (an escape: the 7-bit code and
// 19 bits of fields). An intra block's INTRADC and its at most 64 events
// take fewer.
constexpr uint32_t kMaxBlockBits = 65 * 26;

// The end of a block at the event (of coefficient `value`, LAST `last`)
// that carried the scan position to `next`, past 64: its coefficient stored
// and the scan position after it returned when it is the last one within
// the block, 0 when its RUN went past the end; the decoder's reader at the
// block reader's position.
inline int EndBlock(fifo_t* fifo, const BlockReader& r, int value, bool last, int next,
                    const unsigned char* raster, int* block) {
    fifo->bit_pos = r.pos;
    if (last)
        next -= static_cast<int>(kLastAdvance);
    if (next > kCoefficientEntries)
        return 0;
    block[raster[next]] = value;
    return next;
}

// `v` unchanged, through an empty asm statement where kPin: compilers then
// hold it in a register of its own and neither fold it into the
// instructions that use it nor move those ahead of the statement. Without
// this, compilers for 32-bit ARM rebuild each table's address in the block
// loop from the position-independent base, and compute a reload's address
// and shift on every event, ahead of the test for a reload.
template <bool kPin, typename T>
inline T Pinned(T v) {
#if defined(__GNUC__)
    if constexpr (kPin)
        asm("" : "+r"(v));
#endif
    return v;
}

// Where the block loop pins its tables and its reload position: on 32-bit
// ARM, and elsewhere for intra blocks (measured shorter on x86-64; the inter
// loop measured longer).
template <int kFirst>
constexpr bool kPinBlockLoop =
#if defined(__arm__)
    true;
#else
    kFirst == 1;
#endif

// Reads the events of one block from scan position kFirst on into `block`:
// 0 for an inter block, 1 for an intra block, whose INTRADC comes first and
// goes to block[0] as 8 times its value.
// Returns the scan position after the last coefficient, or 0 when a RUN
// carries the position past the end of the block. Table events take one
// table step and one load of their coefficient, escapes their fields from
// the same word; the rest go the longer way, out of line. With kNearEnd
// false the caller has seen kMaxBlockBits and a word of data left, so no
// event of the block can reach the end, none is checked against it and
// every word loads without a test. Each instantiation has one caller, in
// which compilers expand it.
template <bool kNearEnd, int kFirst>
int ReadEvents(DecodeInstance_t* decoder, fifo_t* fifo, int version, int quant, int* block) {
    const uint16_t* short_events = decoder->short_events;
    constexpr bool kPin = kPinBlockLoop<kFirst>;
    const int16_t* coefficients = Pinned<kPin>(kShortCoefficients.value[quant]);
    const unsigned char* raster = Pinned<kPin>(kScan.raster);
    const BlockData d = DataOf(fifo);
    BlockReader r;
    LoadAt<kNearEnd>(&r, d, fifo->bit_pos);
    if constexpr (kFirst == 1)
        block[0] = 8 * static_cast<int>(TakeIntraDc<kNearEnd>(&r, d, fifo));
    // The scan position after the last coefficient stored.
    int next = kFirst;
    for (;;) {
        if (r.pos >= r.refill)
            LoadAt<kNearEnd>(&r, d, Pinned<kPin>(r.pos));
        const uint32_t room = kNearEnd ? d.bit_count - r.pos : kNoEnd;
        const uint32_t entry = short_events[r.bits >> (kWordBits - kShortEventBits)];
        const uint32_t taken = entry & kShortTakenMask;
        int value;
        // Unsigned: a taken of 0 (no short event) fails as well. Each way
        // adds its own advance (RUN + 1 and LAST in one sum, LAST counting
        // 64), so that a short event's is taken from its entry by the add
        // itself; one test then finds both the last event and a RUN past
        // the end of the block.
        if (taken - 1 < room) {
            Consume(&r, taken);
            value = ShortCoefficient(coefficients, entry);
            next += static_cast<int>(entry >> kShortAdvanceShift);
            if (next > kCoefficientEntries)
                return EndBlock(fifo, r, value, entry >= (kLastAdvance + 1) << kShortAdvanceShift,
                                next, raster, block);
        } else {
            BlockReader moved = r;
            const Step step =
                Unpacked(LongStep<kNearEnd>(decoder, fifo, &moved, entry, room, version, quant));
            r = moved;
            value = step.value;
            next += static_cast<int>(step.advance);
            if (next > kCoefficientEntries)
                return EndBlock(fifo, r, value, step.advance > kLastAdvance, next, raster, block);
        }
        block[raster[next]] = value;
    }
}

template <int kFirst>
int ReadCoefficients(DecodeInstance_t* decoder, fifo_t* fifo, int version, int quant,
                     int* block) {
    if (FifoBitsLeft(fifo) >= kMaxBlockBits + kWordBits)
        return ReadEvents<false, kFirst>(decoder, fifo, version, quant, block);
    return ReadEvents<true, kFirst>(decoder, fifo, version, quant, block);
}

// Scan positions 0 to 9 lie in rows 0-3, columns 0-3.
constexpr int kLowScanPositions = 10;
constexpr int kLowRows = 4;
constexpr int kLowColumns = 4;
constexpr int kRowEntries = 8;

// For n = 0 to 64: how many rows from the top hold every scan position below
// n (n = 0, a block abandoned after some stores, counts as all 8).
struct RowsTouched {
    unsigned char rows[kCoefficientEntries + 1];
};

constexpr RowsTouched MakeRowsTouched() {
    RowsTouched t{};
    int deepest = 0;
    t.rows[0] = kRowEntries;
    for (int n = 1; n <= kCoefficientEntries; ++n) {
        const int row = nInverseZigzag[n - 1] / kRowEntries;
        deepest = row > deepest ? row : deepest;
        t.rows[n] = static_cast<unsigned char>(deepest + 1);
    }
    return t;
}

constexpr RowsTouched kRowsTouched = MakeRowsTouched();

// For n = 0 to 64: the transform shape (IdctShape) of a block whose stored
// coefficients are those at scan positions below n: which of rows 4-7 and
// columns 4-7 no such position reaches. n = 0 counts as any.
struct ShapesTouched {
    unsigned char shape[kCoefficientEntries + 1];
};

constexpr ShapesTouched MakeShapesTouched() {
    ShapesTouched t{};
    int deepest = 0, widest = 0;
    t.shape[0] = kIdctAny;
    for (int n = 1; n <= kCoefficientEntries; ++n) {
        const int row = nInverseZigzag[n - 1] / kRowEntries;
        const int column = nInverseZigzag[n - 1] % kRowEntries;
        deepest = row > deepest ? row : deepest;
        widest = column > widest ? column : widest;
        t.shape[n] = static_cast<unsigned char>((deepest < kLowRows ? kIdctLowRows : 0) |
                                                (widest < kLowColumns ? kIdctLowColumns : 0));
    }
    return t;
}

constexpr ShapesTouched kShapes = MakeShapesTouched();

// Four coefficients cleared with a fill of 16 bytes, a size that compilers
// expand in place on every target (larger fills become calls on some).
void ClearFour(int* coefficients) { std::memset(coefficients, 0, kLowColumns * sizeof(int)); }

// Clears what a block decode may have stored in the coefficient block: the
// coefficients at scan positions below `n`, or any when `n` is 0.
void ClearCoefficients(int* block, int n) {
    if (n == 1) {
        block[0] = 0;
    } else if (n > 1 && n <= kLowScanPositions) {
        for (int r = 0; r < kLowRows; ++r)
            ClearFour(block + kRowEntries * r);
    } else {
        for (int r = 0; r < kRowsTouched.rows[n]; ++r) {
            ClearFour(block + kRowEntries * r);
            ClearFour(block + kRowEntries * r + kLowColumns);
        }
    }
}

}  // namespace

void BuildShortEvents(DecodeInstance_t* decoder) {
    const auto* tree = static_cast<const HuffDecodeEntry*>(decoder->support->tcoef_table);
    for (unsigned i = 0; i < kShortEventEntries; ++i)
        decoder->short_events[i] = ShortEventEntry(tree, i);
}

void HuffLastRunLevel(DecodeInstance_t* decoder, fifo_t* fifo, int version, int* last,
                      int* run, int* level) {
    const auto* tree = static_cast<const HuffDecodeEntry*>(decoder->support->tcoef_table);
    TcoefEvent_t ev;
    HuffDecodeEntry e;
    if (!TakeEvent(fifo, tree, decoder->short_events, version, &ev, &e))
        ev = ReadEventCarefully(fifo, e, version);
    *last = ev.last;
    *run = ev.run;
    *level = LevelOf(ev);
}

int DequantizeLevel(int level, int quant) {
    if (level == 0)
        return 0;
    // |REC| = q (2|L| + 1) for odd q, one less for even q.
    const int odd_part = OddPart(quant);
    if (level > 0) {
        const int c = 2 * level * quant + odd_part;
        return c < 2047 ? c : 2047;
    }
    const int c = 2 * level * quant - odd_part;
    return c > -2048 ? c : -2048;
}

void DecompressInterBlock(DecodeInstance_t* decoder, long coded, fifo_t* fifo, int version,
                          int quant, short* dst, int stride) {
    if (coded == 0)
        return;
    int* block = decoder->coefficients;
    const int n = ReadCoefficients<0>(decoder, fifo, version, quant, block);
    // The cheapest transform that still covers the last coefficient: by the
    // shape its scan position leaves, the ten-position or the DC-only one.
    const IdctDsp_t& idct = decoder->idct;
    if (n > kLowScanPositions)
        idct.full[kShapes.shape[n]](block, dst, stride);
    else if (n == 1)
        idct.dc(block, dst, stride);
    else if (n != 0)
        idct.ten(block, dst, stride);
    ClearCoefficients(block, n);
}

void DecompressIntraBlock(DecodeInstance_t* decoder, long coded, fifo_t* fifo, int version,
                          int quant, unsigned char* dst, int stride) {
    if (coded == 0) {
        DecodeUncodedIntraBlock(fifo, dst, stride);
        return;
    }
    int* block = decoder->coefficients;
    const int n = ReadCoefficients<1>(decoder, fifo, version, quant, block);
    const IdctIntraFn clearing = decoder->idct.intra_clear[kShapes.shape[n]];
    if (n != 0 && clearing != nullptr) {
        clearing(block, dst, stride);
        return;
    }
    if (n != 0)
        decoder->idct.intra[kShapes.shape[n]](block, dst, stride);
    ClearCoefficients(block, n);
}
