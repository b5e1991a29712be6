// The reader's own unit: opening, pointing at a frame, the error, and the
// out-of-line reads.
#include "decoder/QVBitStream.h"

#include <cstring>

#include "framework/TaggedBlock.h"

void OpenFifo(IAllocator* allocator, fifo_t** out) {
    auto* fifo = static_cast<fifo_t*>(IAllocator_Malloc(allocator, sizeof(fifo_t)));
    // No data yet: an empty cache at position 0 is right for it.
    if (fifo != nullptr)
        std::memset(fifo, 0, sizeof *fifo);
    *out = fifo;
}

void CloseFifo(fifo_t* fifo) { IAllocator_Free(fifo); }

void SetFifoBuffer(fifo_t* fifo, unsigned char* buffer, int, unsigned bit_count,
                   unsigned bit_pos) {
    fifo->buffer = buffer;
    fifo->bit_count = bit_count;
    fifo->bit_pos = bit_pos;
    FifoRefill(fifo);
}

int GetLastFifoError(fifo_t* fifo) {
    int error = fifo->error;
    fifo->error = kFifoOk;
    return error;
}

unsigned GetFifo(fifo_t* fifo, unsigned n) { return FifoRead(fifo, n); }

unsigned GetFifo8(fifo_t* fifo, unsigned n) { return FifoRead(fifo, n); }
