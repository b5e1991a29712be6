#include "encoder/ForwardDct.h"

namespace qvenc {
namespace {

// 8192 * cos(k pi / 16) for k = 0..8, rounded.
constexpr int64_t kCos[9] = {8192, 8035, 7568, 6811, 5793, 4551, 3135, 1598, 0};

// 8192 * C(u) * cos((2x + 1) u pi / 16).
int64_t Basis(int u, int x) {
    if (u == 0)
        return kCos[4];
    int a = ((2 * x + 1) * u) % 32;  // angle in units of pi / 16
    if (a > 16)
        a = 32 - a;  // cos(2 pi - t) = cos(t)
    return a <= 8 ? kCos[a] : -kCos[16 - a];  // cos(pi - t) = -cos(t)
}

struct BasisTable {
    int64_t m[8][8];
    BasisTable() {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x)
                m[u][x] = Basis(u, x);
    }
};

}  // namespace

void ForwardDct8x8(const int16_t* in, int stride, int32_t out[64]) {
    static const BasisTable basis;
    int64_t rows[8][8];  // rows[y][u]: horizontal transform of row y, scale 8192
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            int64_t sum = 0;
            for (int x = 0; x < 8; ++x)
                sum += basis.m[u][x] * in[y * stride + x];
            rows[y][u] = sum;
        }
    // Scale 8192^2 from the constants and the factor 1/4: shift by 28.
    constexpr int kShift = 28;
    constexpr int64_t kHalf = int64_t{1} << (kShift - 1);
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            int64_t sum = 0;
            for (int y = 0; y < 8; ++y)
                sum += basis.m[v][y] * rows[y][u];
            // Round half away from zero on the magnitude, symmetric in sign.
            int64_t magnitude = ((sum < 0 ? -sum : sum) + kHalf) >> kShift;
            out[8 * v + u] = static_cast<int32_t>(sum < 0 ? -magnitude : magnitude);
        }
}

}  // namespace qvenc
