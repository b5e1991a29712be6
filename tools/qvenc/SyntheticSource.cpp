#include "tools/qvenc/SyntheticSource.h"

#include <cstdint>

namespace qv {
namespace {

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t Lattice(int i, int j, uint32_t seed) {
    return Hash(static_cast<uint32_t>(i) * 0x9e3779b1U ^ Hash(static_cast<uint32_t>(j) + seed)) &
           255;
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Bilinear value noise with lattice spacing `cell` (a power of two).
int Noise(int x, int y, int cell, uint32_t seed) {
    int i = FloorDiv(x, cell);
    int j = FloorDiv(y, cell);
    int fx = x - i * cell;
    int fy = y - j * cell;
    int a = static_cast<int>(Lattice(i, j, seed));
    int b = static_cast<int>(Lattice(i + 1, j, seed));
    int c = static_cast<int>(Lattice(i, j + 1, seed));
    int d = static_cast<int>(Lattice(i + 1, j + 1, seed));
    int top = a * (cell - fx) + b * fx;
    int bottom = c * (cell - fx) + d * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// The texture at a position in half samples of the luma plane: a coarse and
// a fine octave, 0..255.
int Texture(int hx, int hy, uint32_t seed) {
    int coarse = Noise(hx, hy, 32, seed);
    int fine = Noise(hx, hy, 8, seed + 101);
    return (3 * coarse + fine) / 4;
}

struct Motion {
    int dx;  // half samples per picture
    int dy;
};

Motion MotionAt(const SyntheticScene& s, int x, int y) {
    switch (s.pattern) {
    case SyntheticPattern::kDrift:
        return Motion{3, -1};
    case SyntheticPattern::kHorizontalBands:
        return (y / 16) % 2 == 0 ? Motion{32, 0} : Motion{-31, 0};
    case SyntheticPattern::kVerticalBands:
        return (x / 16) % 2 == 0 ? Motion{0, 32} : Motion{0, -31};
    case SyntheticPattern::kFlat:
        break;
    }
    return Motion{0, 0};
}

uint32_t LumaSeed(const SyntheticScene& s) { return s.seed * 977U; }

// A luma-plane position (in half samples) at picture `frame` of plane seed.
int Sample(const SyntheticScene& s, int frame, int hx, int hy, int x, int y, uint32_t seed,
           bool plane_noise) {
    if (s.pattern == SyntheticPattern::kFlat) {
        int cx = 2 * s.width / 3 + 4 * frame;
        int cy = s.height / 3;
        int dx = x - cx;
        int dy = y - cy;
        return dx * dx + dy * dy < 36 ? 230 : 128;
    }
    if (s.pattern == SyntheticPattern::kDrift && plane_noise) {
        // A square of noise that changes every picture.
        int side = 32;
        int left = (7 * frame) % (s.width > side ? s.width - side + 1 : 1);
        int top = (3 * frame) % (s.height > side ? s.height - side + 1 : 1);
        if (x >= left && x < left + side && y >= top && y < top + side)
            return static_cast<int>(Hash(static_cast<uint32_t>(x * 7919 + y * 104729) ^
                                         Hash(static_cast<uint32_t>(frame) + seed)) &
                                    255);
    }
    if (s.pattern == SyntheticPattern::kDrift && seed != LumaSeed(s))
        return 96 + static_cast<int>(seed % 64);  // flat chroma around the noise
    Motion m = MotionAt(s, x, y);
    return Texture(hx - m.dx * frame, hy - m.dy * frame, seed);
}

}  // namespace

void MakeSyntheticPicture(const SyntheticScene& scene, int frame, YuvPicture* picture) {
    picture->Allocate(scene.width, scene.height);
    uint32_t seed = LumaSeed(scene);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x)
            picture->y[static_cast<size_t>(y) * scene.width + x] =
                static_cast<uint8_t>(Sample(scene, frame, 2 * x, 2 * y, x, y, seed, true));
    int cw = picture->chroma_width();
    int ch = picture->chroma_height();
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            // A chroma sample sits between two luma samples each way.
            int hx = 4 * x + 1;
            int hy = 4 * y + 1;
            // The noise square reaches U in odd pictures and V in every
            // second pair, so intra macroblocks meet every chroma pattern.
            int u = Sample(scene, frame, hx, hy, 2 * x, 2 * y, seed + 1, (frame & 1) != 0);
            int v = Sample(scene, frame, hx, hy, 2 * x, 2 * y, seed + 2, (frame & 2) != 0);
            // Keep chroma near grey, as in natural pictures.
            picture->u[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(64 + u / 2);
            picture->v[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(64 + v / 2);
        }
}

}  // namespace qv
