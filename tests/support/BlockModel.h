// An independent model of the block layer for tests: the TCOEF events of
// the standard with their codes, the escape layouts, the zigzag scan, the
// reconstruction formula and a double-precision inverse DCT. Blocks are
// written with the BitWriter and their expected samples computed here, never
// through the decoder's own tables.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "decoder/CodeTables.h"
#include "tests/support/BitWriter.h"

namespace model {

struct Event {
    int last;
    int run;
    int level;  // signed, as coded
};

// (LAST, RUN, |LEVEL|) of TCOEF symbols 0 to 101, in the standard's order.
struct EventKey {
    int last, run, level;
};
inline const std::vector<EventKey>& EventKeys() {
    static const std::vector<EventKey> keys = [] {
        std::vector<EventKey> k;
        auto add = [&k](int last, int run_from, int run_to, int max_level) {
            for (int run = run_from; run <= run_to; ++run)
                for (int level = 1; level <= max_level; ++level)
                    k.push_back({last, run, level});
        };
        add(0, 0, 0, 12);
        add(0, 1, 1, 6);
        add(0, 2, 2, 4);
        add(0, 3, 6, 3);
        add(0, 7, 10, 2);
        add(0, 11, 26, 1);
        add(1, 0, 0, 3);
        add(1, 1, 1, 2);
        add(1, 2, 40, 1);
        return k;
    }();
    return keys;
}

// TCOEF symbol of an event, or -1 when it has no code of its own.
inline int SymbolOf(const Event& e) {
    const int magnitude = e.level < 0 ? -e.level : e.level;
    const auto& keys = EventKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].last == e.last && keys[i].run == e.run && keys[i].level == magnitude)
            return static_cast<int>(i);
    return -1;
}

// Raster index of scan position k: the diagonals of the block, alternating
// direction, starting along the top row.
inline const std::vector<int>& Zigzag() {
    static const std::vector<int> order = [] {
        std::vector<int> z;
        for (int s = 0; s < 15; ++s) {
            const int lo = s > 7 ? s - 7 : 0;
            const int hi = s < 7 ? s : 7;
            if (s % 2 == 1)
                for (int r = lo; r <= hi; ++r)
                    z.push_back(8 * r + (s - r));
            else
                for (int r = hi; r >= lo; --r)
                    z.push_back(8 * r + (s - r));
        }
        return z;
    }();
    return order;
}

// The standard's reconstruction: |REC| = q (2|L| + 1), minus 1 for even q,
// with the sign of L, clipped to -2048..2047.
inline int Reconstruct(int level, int q) {
    if (level == 0)
        return 0;
    const int magnitude = level < 0 ? -level : level;
    int rec = q * (2 * magnitude + 1) - (q % 2 == 0 ? 1 : 0);
    rec = level < 0 ? -rec : rec;
    return rec < -2048 ? -2048 : rec > 2047 ? 2047 : rec;
}

// Writes one event: its code and sign bit, or ESCAPE and the layout of
// `version` when it has no code or `escape` is set.
inline void PutEvent(BitWriter& w, const Event& e, int version, bool escape = false) {
    const int symbol = escape ? -1 : SymbolOf(e);
    if (symbol >= 0 && e.level != 0) {
        w.PutCode(runlen_vlc, symbol).PutBit(e.level < 0 ? 1 : 0);
        return;
    }
    w.PutCode(runlen_vlc, kTcoefEscape);
    const uint32_t head = static_cast<uint32_t>(e.last) << 6 | static_cast<uint32_t>(e.run);
    const uint32_t level = static_cast<uint32_t>(e.level);
    if (version == 0) {
        w.Put(head, 7).Put(level & 0xff, 8);
    } else if (e.level >= -64 && e.level <= 63) {
        w.PutBit(0).Put(head, 7).Put(level & 0x7f, 7);
    } else {
        w.PutBit(1).Put(head, 7).Put(level & 0x7ff, 11);
    }
}

// Coefficients in raster order from a DC value and events starting at scan
// position `pos`. False when a RUN carries the position past 63.
inline bool Coefficients(int dc, const std::vector<Event>& events, int pos, int q,
                         double* coef) {
    for (int i = 0; i < 64; ++i)
        coef[i] = 0;
    coef[0] = dc;
    for (const Event& e : events) {
        pos += e.run;
        if (pos > 63)
            return false;
        coef[Zigzag()[static_cast<size_t>(pos)]] = Reconstruct(e.level, q);
        ++pos;
    }
    return true;
}

// f(x, y) = 1/4 sum C(u) C(v) F(v, u) cos((2x+1) u pi / 16) cos((2y+1) v pi / 16).
inline void InverseDct(const double* coef, double* out) {
    const double pi = std::acos(-1.0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
                    const double cv = v == 0 ? std::sqrt(0.5) : 1.0;
                    sum += cu * cv * coef[8 * v + u] * std::cos((2 * x + 1) * u * pi / 16) *
                           std::cos((2 * y + 1) * v * pi / 16);
                }
            out[8 * y + x] = sum / 4;
        }
}

// The fixed-point transform rounds to nearest with an error of a few
// hundredths on the blocks of these tests, so a sample is exactly determined
// when the exact value lies more than kRoundingMargin from a rounding
// boundary (x.5); closer to one, both neighbouring integers are accepted.
constexpr double kRoundingMargin = 0.1;

inline bool MatchesSample(int actual, double exact, int lo, int hi) {
    auto clamp = [lo, hi](double v) { return v < lo ? lo : v > hi ? hi : v; };
    const double below = std::floor(exact);
    const double frac = exact - below;
    if (std::fabs(frac - 0.5) > kRoundingMargin)
        return actual == clamp(std::floor(exact + 0.5));
    return actual == clamp(below) || actual == clamp(below + 1);
}

// Random events of one block from scan position `first` on: 1 to
// `max_events` of them, runs below `runs` and levels of 1 to `levels` of
// either sign, the last one with LAST 1; a run that would pass position 63
// is cut to end there, and that event is the last.
template <typename Rng>
std::vector<Event> RandomEvents(Rng& rng, int first, int max_events, int runs, int levels) {
    std::vector<Event> events;
    int pos = first;
    const int n = 1 + static_cast<int>(rng() % max_events);
    for (int k = 0; k < n; ++k) {
        int run = static_cast<int>(rng() % runs);
        if (pos + run > 63)
            run = 63 - pos;
        int level = 1 + static_cast<int>(rng() % levels);
        if (rng() % 2)
            level = -level;
        pos += run + 1;
        const bool last = k == n - 1 || pos == 64;
        events.push_back({last ? 1 : 0, run, level});
        if (last)
            break;
    }
    return events;
}

// A copy of a frame in a heap block of exactly its size, so that any read
// past its end is seen by the address sanitizer.
struct ExactFrame {
    explicit ExactFrame(const std::vector<uint8_t>& bytes, size_t n)
        : size(n), data(new unsigned char[n == 0 ? 1 : n]) {
        if (n != 0)
            std::memcpy(data.get(), bytes.data(), n);
    }
    explicit ExactFrame(const std::vector<uint8_t>& bytes) : ExactFrame(bytes, bytes.size()) {}
    size_t size;
    std::unique_ptr<unsigned char[]> data;
};

}  // namespace model
