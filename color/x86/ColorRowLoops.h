// The BGRA row and 32-bit span loops of the x86 colour units, written once
// over one level's kernels. Each unit names its kernels in a RowKernels of
// its own: as they live in its anonymous namespace, every instantiation is
// local to that unit and compiled with its flags alone, and the kernels,
// inline functions named as constants, inline into the loops as if written
// there.
#pragma once

#include "color/ColorDsp.h"

// One level's kernels: `Group` pixels a step (an even number, Group / 2
// chroma samples); `Chroma(u, v)` the chroma terms of those samples;
// `Pixels(terms, y)` the channels of the step's pixels from luma y on;
// `Store(out, channels)` those pixels as BGRA bytes at out; `RowsTail` and
// `SpanTail`, entries with the BgraRowsFn and Span32Fn contracts, for what
// is left after the last whole step.
template <int Group, auto Chroma, auto Pixels, auto Store, auto RowsTail, auto SpanTail>
struct RowKernels {
    static constexpr int group = Group;
    static constexpr auto chroma = Chroma;
    static constexpr auto pixels = Pixels;
    static constexpr auto store = Store;
    static constexpr auto rows_tail = RowsTail;
    static constexpr auto span_tail = SpanTail;
};

template <class K>
inline void BgraRowsInGroups(const ColorConverter_t* cc, const uint8_t* y0, const uint8_t* y1,
                             const uint8_t* u, const uint8_t* v, uint8_t* d0, uint8_t* d1,
                             int width) {
    int x = 0;
    for (; x + K::group <= width; x += K::group) {
        const auto c = K::chroma(u + x / 2, v + x / 2);
        K::store(d0 + 4 * x, K::pixels(c, y0 + x));
        if (y1 != nullptr)
            K::store(d1 + 4 * x, K::pixels(c, y1 + x));
    }
    if (x < width)
        K::rows_tail(cc, y0 + x, y1 != nullptr ? y1 + x : nullptr, u + x / 2, v + x / 2, d0 + 4 * x,
                     d1 != nullptr ? d1 + 4 * x : nullptr, width - x);
}

// An odd first pixel takes chroma sample 0 alone (the C reference converts
// it); the groups then start on a column pair.
template <class K>
inline void Span32InGroups(const ColorConverter_t* cc, const uint8_t* y, const uint8_t* u,
                           const uint8_t* v, uint32_t* out, int count, bool odd) {
    if (odd && count > 0) {
        Span32C(cc, y++, u++, v++, out++, 1, true);
        --count;
    }
    int x = 0;
    for (; x + K::group <= count; x += K::group)
        K::store(reinterpret_cast<uint8_t*>(out + x),
                 K::pixels(K::chroma(u + x / 2, v + x / 2), y + x));
    K::span_tail(cc, y + x, u + x / 2, v + x / 2, out + x, count - x, false);
}
