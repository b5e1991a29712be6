// The 16x16 prediction with the residual of its coded quarters (the add16
// entries of McDsp.h) made of one level's 8x8 kernels of a phase: each
// quarter with its residual or without, so that a quarter not coded costs
// no more than its prediction. Each kernel unit that includes it gets its
// own copy, compiled with its own flags.
#pragma once

#include "decoder/McDsp.h"

namespace {

// The quarters are spelt out, so that each one's offsets are constants.
template <McPutFn kPut, McAddFn kAdd>
void AddByQuarters(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   unsigned coded) {
    const auto quarter = [&](unsigned bit, int row, int column) {
        const ptrdiff_t offset = row * stride + column;
        if (coded & bit)
            kAdd(src + offset, residual + row * kLumaResidualStride + column, dst + offset, stride,
                 kLumaResidualStride);
        else
            kPut(src + offset, dst + offset, stride);
    };
    quarter(8, 0, 0);
    quarter(4, 0, 8);
    quarter(2, 8, 0);
    quarter(1, 8, 8);
}

}  // namespace
