#include "decoder/CoefficientEscape.h"

#include "decoder/CodeTables.h"

namespace {

// The escape fields read one by one, with the failure rules at the end of
// the data.
TcoefEvent_t ReadEscape(fifo_t* fifo, int version) {
    if (version == 0) {
        // The whole field or nothing: a short escape gives the event (0, 0, 0).
        if (FifoBitsLeft(fifo) < kEscapeBits) {
            fifo->error = kFifoOutOfBits;
            return {0, 0, 0, 0, 0};
        }
        return SplitEscape(FifoRead(fifo, kEscapeBits), 8);
    }
    // A missing selector reads as 0; a missing layout reads as all zero.
    if (FifoRead1(fifo) == 0)
        return SplitEscape(FifoRead(fifo, kShortEscapeBits), 7);
    return SplitEscape(FifoRead(fifo, kLongEscapeBits), 11);
}

}  // namespace

TcoefEvent_t ReadEventCarefully(fifo_t* fifo, HuffDecodeEntry e, int version) {
    if (e.length == 0 || FifoBitsLeft(fifo) < e.length) {
        fifo->error = e.length == 0 ? kFifoInvalidCode : kFifoOutOfBits;
        return {1, 0, 0, 0, 0};
    }
    fifo->bit_pos += e.length;
    if (e.symbol == kTcoefEscape)
        return ReadEscape(fifo, version);
    if (e.symbol < 0 || e.symbol > kTcoefEscape)
        return {1, 0, 0, 0, 0};
    // A missing sign bit reads as 0: positive.
    const int s = e.symbol;
    return {s > kLastOfFirstGroup ? 1 : 0, RunTable[s], LevelTable[s],
            -static_cast<int>(FifoRead1(fifo)), -1};
}
