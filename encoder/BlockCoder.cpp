/*
 * Turns quantised 8x8 blocks into TCOEF bits, and the same levels back into samples or residuals.
 * WriteBlockEvents hands each nonzero level, with the zero run before it, to WriteEvent, which
 * falls back to WriteEscape when the table has no code. The writers count what they emit in the
 * caller's stats; the reconstruction functions touch neither bits nor stats.
 */
#include "encoder/BlockCoder.h"

#include "decoder/CodeTables.h"
#include "decoder/Dct.h"
#include "decoder/DecompressBlock.h"
#include "encoder/CodeBooks.h"

namespace qvenc {
namespace {

void PutCode(const VlcCode& code, BitSink* out) {
    out->Put(code.code, code.length);
}

void WriteEscape(int last, int run, int level, int version, BitSink* out, SyntaxStats* stats) {
    PutCode(CodeBooks().tcoef.Get(kTcoefEscape), out);
    ++stats->tcoef[kTcoefEscape];
    // Seven bits, LAST above a six-bit run: last 1 and run 2 give 66. In version 0 level -3 is
    // masked to 0xfd, so the 15 bits are 66 << 8 | 253.
    uint32_t head = static_cast<uint32_t>(last << 6 | run);
    uint32_t bits = static_cast<uint32_t>(level);  // two's complement, masked below
    if (version == 0) {
        out->Put(head << 8 | (bits & 0xff), 15);
        ++stats->element[kSynEscapeV0];
    } else if (level >= -64 && level <= 63) {
        out->Put(0, 1);
        out->Put(head << 7 | (bits & 0x7f), 14);
        ++stats->element[kSynEscapeV1Short];
    } else {
        out->Put(1, 1);
        out->Put(head << 11 | (bits & 0x7ff), 18);
        ++stats->element[kSynEscapeV1Long];
    }
}

void WriteEvent(int last, int run, int level, int version, BitSink* out, SyntaxStats* stats) {
    int magnitude = level < 0 ? -level : level;
    // The lookup ignores the sign, which follows the code as a bit of its own.
    int symbol = CodeBooks().TcoefSymbol(last, run, magnitude);
    if (symbol < 0) {
        WriteEscape(last, run, level, version, out, stats);
        return;
    }
    PutCode(CodeBooks().tcoef.Get(symbol), out);
    out->Put(level < 0 ? 1 : 0, 1);
    ++stats->tcoef[symbol];
}

}  // namespace

void WriteIntraDc(int dc_level, BitSink* out, SyntaxStats* stats) {
    if (dc_level == 128) {
        out->Put(255, 8);
        ++stats->element[kSynIntraDc255];
    } else {
        out->Put(static_cast<uint32_t>(dc_level), 8);
    }
}

void WriteBlockEvents(const int levels[64], int start, int version, BitSink* out,
                      SyntaxStats* stats) {
    // Found first because the final event must carry LAST; the zeros after it are not written.
    int last_position = -1;
    for (int p = start; p < 64; ++p)
        if (levels[p] != 0)
            last_position = p;
    int run = 0;
    for (int p = start; p <= last_position; ++p) {
        if (levels[p] == 0) {
            ++run;
            continue;
        }
        WriteEvent(p == last_position ? 1 : 0, run, levels[p], version, out, stats);
        run = 0;
    }
}

void ReconstructIntraBlock(int dc_level, const int levels[64], bool coded, int quant,
                           uint8_t* dst, int stride) {
    if (!coded) {
        SetCurrfrmMean(dst, stride, dc_level);
        return;
    }
    alignas(16) int block[64] = {};
    // levels[0] is not read here: the DC comes only from dc_level.
    block[0] = 8 * dc_level;
    for (int p = 1; p < 64; ++p)
        if (levels[p] != 0)
            block[nInverseZigzag[p]] = DequantizeLevel(levels[p], quant);
    InvDctFixedPointIntra(block, dst, stride);
}

void ReconstructInterBlock(const int levels[64], int quant, int16_t* dst, int stride) {
    alignas(16) int block[64] = {};
    int count = 0;  // scan position of the last level, plus 1
    for (int p = 0; p < 64; ++p)
        if (levels[p] != 0) {
            block[nInverseZigzag[p]] = DequantizeLevel(levels[p], quant);
            count = p + 1;
        }
    // A last level at position 8 gives count 9 and InvDct10FixedPoint; at position 9 the full
    // transform runs.
    if (count > 9)
        InvDctFixedPoint(block, dst, stride);
    else if (count == 1)
        InvDct1FixedPoint(block, dst, stride);
    else
        InvDct10FixedPoint(block, dst, stride);
}

}  // namespace qvenc
