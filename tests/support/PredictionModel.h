// An independent model of motion-compensated prediction for tests: the
// half-sample prediction of one sample and the chroma vectors of one- and
// four-vector macroblocks, written from the rules of the standard rather
// than from the decoder's kernels or tables.
#pragma once

#include <cstdlib>

namespace model {

// The mean of n (1, 2 or 4) whole samples, rounded half up.
inline int MeanOf(const int* samples, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += samples[i];
    return (sum + n / 2) / n;
}

// The prediction at half-sample flags hx, hy (0 or 1): the mean of the one,
// two or four whole samples the phase covers. sample(dx, dy) gives the
// whole sample dx to the right of and dy below the top-left one.
template <typename Sample>
int HalfSamplePrediction(int hx, int hy, Sample sample) {
    int samples[4];
    int n = 0;
    for (int dy = 0; dy <= hy; ++dy)
        for (int dx = 0; dx <= hx; ++dx)
            samples[n++] = sample(dx, dy);
    return MeanOf(samples, n);
}

// Chroma vector component of a one-vector macroblock from its luma
// component v (half samples): v / 2 chroma half samples, a quarter position
// moved to the half sample between its neighbours.
inline int ChromaOfLuma(int v) {
    const int m = std::abs(v);
    const int magnitude = m % 4 == 0 ? m / 2 : 2 * (m / 4) + 1;
    return v < 0 ? -magnitude : magnitude;
}

// Chroma vector component of a four-vector macroblock from the sum s of its
// four luma components: s / 8 chroma half samples, the sixteenths 0..2
// rounded down, 3..13 to the half and 14, 15 up.
inline int ChromaOfSum(int s) {
    const int m = std::abs(s);
    const int sixteenths = m % 16;
    const int fraction = sixteenths < 3 ? 0 : sixteenths < 14 ? 1 : 2;
    const int magnitude = 2 * (m / 16) + fraction;
    return s < 0 ? -magnitude : magnitude;
}

}  // namespace model
