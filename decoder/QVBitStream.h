// The bit reader over one compressed frame.
//
// The data is a big-endian bit stream: bit position p is bit 7 - p % 8 of
// byte p / 8. Reads never move bit_pos past bit_count; a read for which too
// few bits remain yields 0, leaves the position alone and records error 4.
// The error is sticky: it keeps the last failure until GetLastFifoError.
//
// Window loads never touch a byte at or past ceil(bit_count / 8): bytes past
// the end of the data read as zero, so a frame buffer of exactly the frame's
// length is enough.
#pragma once

#include <cstdint>

#include "framework/IAllocator.h"

struct fifo_t {
    uint32_t bit_count;  // end of the data, in bits from the first byte
    uint32_t bit_pos;    // read position, in bits from the first byte
    unsigned char* buffer;
    int32_t error;       // 0 none, 4 out of bits, 12 invalid code
};

enum : int32_t {
    kFifoOk = 0,
    kFifoOutOfBits = 4,
    kFifoInvalidCode = 12,
};

void OpenFifo(IAllocator* allocator, fifo_t** out);
void CloseFifo(fifo_t* fifo);
void SetFifoBuffer(fifo_t* fifo, unsigned char* buffer, int byte_size, unsigned bit_count,
                   unsigned bit_pos);
int GetLastFifoError(fifo_t* fifo);

// Out-of-line reads for the few callers that do not expand the inline ones.
unsigned GetFifo(fifo_t* fifo, unsigned n);   // 1..25 bits
unsigned GetFifo8(fifo_t* fifo, unsigned n);  // 1..8 bits

// Bits remaining before the end of the data.
static inline uint32_t FifoBitsLeft(const fifo_t* f) { return f->bit_count - f->bit_pos; }

// 32 bits starting at bit_pos, first bit most significant; bits past the end
// of the data are zero. The top 25 bits are always valid.
static inline uint32_t FifoPeek32(const fifo_t* f) {
    const uint32_t byte = f->bit_pos >> 3;
    const uint32_t end = (f->bit_count + 7) >> 3;
    const unsigned char* p = f->buffer + byte;
    uint32_t w;
    if (byte + 4 <= end) {
        w = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
            static_cast<uint32_t>(p[2]) << 8 | p[3];
    } else {
        w = 0;
        for (uint32_t i = 0; i < 4; ++i)
            w = w << 8 | (byte + i < end ? p[i] : 0u);
    }
    return w << (f->bit_pos & 7);
}

// Reads n bits (1..25) with the reader's failure contract.
static inline unsigned FifoRead(fifo_t* f, unsigned n) {
    if (FifoBitsLeft(f) < n) {
        f->error = kFifoOutOfBits;
        return 0;
    }
    unsigned v = FifoPeek32(f) >> (32 - n);
    f->bit_pos += n;
    return v;
}

static inline unsigned FifoRead1(fifo_t* f) { return FifoRead(f, 1); }
