// The bit reader over one compressed frame.
//
// The data is a big-endian bit stream: bit position p is bit 7 - p % 8 of
// byte p / 8. Reads never move bit_pos past bit_count; a read for which too
// few bits remain yields 0, leaves the position alone and records error 4.
// The error is sticky: it keeps the last failure until GetLastFifoError.
//
// Bit cache: `cache` always holds the eight bytes that start at byte
// cache_pos / 8, first byte most significant, with every byte at or past
// ceil(bit_count / 8) read as zero; so a frame buffer of exactly the frame's
// length is enough. While bit_pos lies in cache_pos .. cache_pos + 31 the
// cache covers the 32-bit window at bit_pos, and a peek is two shifts; once
// bit_pos leaves that range the next peek reloads the cache at bit_pos's
// byte. bit_pos stays the one position of the reader: anything may move it
// (a skip, a caller resetting it) without touching the cache, which stays
// right for its own position.
#pragma once

#include <cstdint>

#include "framework/IAllocator.h"

struct fifo_t {
    uint32_t bit_count;  // end of the data, in bits from the first byte
    uint32_t bit_pos;    // read position, in bits from the first byte
    unsigned char* buffer;
    int32_t error;       // 0 none, 4 out of bits, 12 invalid code
    uint32_t cache_pos;  // bit position of the cache's first bit; a multiple of 8
    uint64_t cache;      // the 8 bytes from cache_pos / 8 on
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

// Farthest bit_pos may be past cache_pos for the cache to hold a whole
// 32-bit window at bit_pos. The cache would hold one at 32 as well; 31 keeps
// every shift below the word size, so that the window of a 32-bit target
// needs no 64-bit shift.
constexpr uint32_t kFifoCacheReach = 31;

// The eight bytes from `byte` on, first most significant; bytes at or past
// `end` are zero. Away from the end of the data the expression below
// compiles to one unaligned load and a byte swap.
static inline uint64_t FifoLoad64(const unsigned char* buffer, uint32_t byte, uint32_t end) {
    if (byte + 8 <= end) {
        const unsigned char* p = buffer + byte;
        return uint64_t{p[0]} << 56 | uint64_t{p[1]} << 48 | uint64_t{p[2]} << 40 |
               uint64_t{p[3]} << 32 | uint64_t{p[4]} << 24 | uint64_t{p[5]} << 16 |
               uint64_t{p[6]} << 8 | uint64_t{p[7]};
    }
    uint64_t v = 0;
    for (uint32_t i = 0; i < 8; ++i)
        v = v << 8 | (byte + i < end ? buffer[byte + i] : 0u);
    return v;
}

// Reloads the cache at bit_pos's byte.
static inline void FifoRefill(fifo_t* f) {
    f->cache_pos = f->bit_pos & ~7u;
    f->cache = FifoLoad64(f->buffer, f->bit_pos >> 3, (f->bit_count + 7) >> 3);
}

// The 32 bits of `cache` from its bit `shift` (0..31) on. A 32-bit target
// shifts the two halves apart, a few instructions where a 64-bit shift by a
// variable amount takes several more.
static inline uint32_t FifoWindow(uint64_t cache, uint32_t shift) {
#if UINTPTR_MAX > 0xffffffffu
    return static_cast<uint32_t>((cache << shift) >> 32);
#else
    const uint32_t high = static_cast<uint32_t>(cache >> 32);
    const uint32_t low = static_cast<uint32_t>(cache);
    return high << shift | (low >> 1) >> (31 - shift);
#endif
}

// 32 bits starting at bit_pos, first bit most significant; bits past the end
// of the data are zero. All 32 bits are the data's.
static inline uint32_t FifoPeek32(fifo_t* f) {
    // Unsigned: a bit_pos before cache_pos reloads as well.
    uint32_t shift = f->bit_pos - f->cache_pos;
    if (shift > kFifoCacheReach) {
        FifoRefill(f);
        shift = f->bit_pos & 7u;
    }
    return FifoWindow(f->cache, shift);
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
