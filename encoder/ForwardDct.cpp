#include "encoder/ForwardDct.h"

#include <cstddef>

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

// The basis, with the symmetry the transform's halves rest on:
// m[u][7 - x] = (-1)^u m[u][x] (cos(u pi - t) = (-1)^u cos t), so even
// rows see only in[x] + in[7 - x] and odd rows only in[x] - in[7 - x].
// That halves the products and leaves every sum, integer as it is, exactly
// what the full products give.
struct BasisTable {
    int32_t m[8][4];
    BasisTable() {
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 4; ++x)
                m[u][x] = static_cast<int32_t>(Basis(u, x));
    }
};

const BasisTable& Table() {
    static const BasisTable basis;
    return basis;
}

// One 8-point transform of `in` (elements `step` apart) into out[u * ostep].
template <typename In, typename Sum>
void Transform8(const In* in, ptrdiff_t step, Sum* out, ptrdiff_t ostep) {
    const BasisTable& basis = Table();
    Sum even[4];
    Sum odd[4];
    for (int x = 0; x < 4; ++x) {
        even[x] = static_cast<Sum>(in[x * step]) + in[(7 - x) * step];
        odd[x] = static_cast<Sum>(in[x * step]) - in[(7 - x) * step];
    }
    for (int u = 0; u < 8; ++u) {
        const Sum* half = u % 2 == 0 ? even : odd;
        Sum sum = 0;
        for (int x = 0; x < 4; ++x)
            sum += basis.m[u][x] * half[x];
        out[u * ostep] = sum;
    }
}

}  // namespace

void ForwardDct8x8(const int16_t* in, int stride, int32_t out[64]) {
    // rows[y][u]: horizontal transform of row y, scale 8192. A row's sum
    // stays below 4 x 8192 x 510 in magnitude, inside 32 bits.
    int32_t rows[8][8];
    for (int y = 0; y < 8; ++y)
        Transform8<int16_t, int32_t>(in + y * stride, 1, rows[y], 1);
    // Scale 8192^2 from the constants and the factor 1/4: shift by 28.
    constexpr int kShift = 28;
    constexpr int64_t kHalf = int64_t{1} << (kShift - 1);
    for (int u = 0; u < 8; ++u) {
        int64_t column[8];
        Transform8<int32_t, int64_t>(&rows[0][u], 8, column, 1);
        for (int v = 0; v < 8; ++v) {
            const int64_t sum = column[v];
            // Round half away from zero on the magnitude, symmetric in sign.
            int64_t magnitude = ((sum < 0 ? -sum : sum) + kHalf) >> kShift;
            out[8 * v + u] = static_cast<int32_t>(sum < 0 ? -magnitude : magnitude);
        }
    }
}

}  // namespace qvenc
