// Accuracy of the fixed-point inverse DCT against a double-precision inverse
// DCT, measured the IEEE 1180 way:
//  - 10000 blocks per run of random integer samples in -L..H, drawn in raster
//    order with the IEEE 1180 generator (32-bit linear congruential,
//    x = x * 1103515245 + 12345, bits 1..30 scaled to the range), restarted
//    from 1 for every run;
//  - each run once as drawn and once with every sample negated;
//  - coefficients: double-precision forward DCT, rounded to nearest (halves
//    away from zero) and clipped to -2048..2047;
//  - reference: double-precision inverse DCT of those coefficients, rounded
//    the same way and clipped to -256..255; the transform under test is
//    clipped to -256..255 too;
//  - figures: peak error, the worst per-position mean error and mean-square
//    error, and the overall mean and mean-square error, with the IEEE 1180
//    limits (1, 0.015, 0.06, 0.0015, 0.02).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "decoder/Dct.h"

namespace {

constexpr int kBlocksPerRun = 10000;
constexpr double kPi = 3.14159265358979323846;

class Ieee1180Random {
public:
    // Uniform integer in -low..high.
    int Next(int low, int high) {
        state_ = state_ * 1103515245u + 12345u;
        uint32_t i = state_ & 0x7ffffffeu;
        double x = static_cast<double>(i) / static_cast<double>(0x7fffffff);
        x *= low + high + 1;
        return static_cast<int>(x) - low;
    }

private:
    uint32_t state_ = 1;
};

using Samples = std::array<double, 64>;

// basis[k][n] = C(k) / 2 * cos((2n + 1) k pi / 16).
std::array<std::array<double, 8>, 8> MakeBasis() {
    std::array<std::array<double, 8>, 8> basis{};
    for (int k = 0; k < 8; ++k) {
        double scale = (k == 0 ? std::sqrt(0.5) : 1.0) / 2.0;
        for (int n = 0; n < 8; ++n)
            basis[k][n] = scale * std::cos((2 * n + 1) * k * kPi / 16.0);
    }
    return basis;
}

const std::array<std::array<double, 8>, 8> kBasis = MakeBasis();

Samples ForwardDct(const Samples& f) {
    Samples out{};
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x)
                    sum += kBasis[v][y] * kBasis[u][x] * f[8 * y + x];
            }
            out[8 * v + u] = sum;
        }
    }
    return out;
}

Samples InverseDct(const Samples& coefficients) {
    Samples out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v) {
                for (int u = 0; u < 8; ++u)
                    sum += kBasis[v][y] * kBasis[u][x] * coefficients[8 * v + u];
            }
            out[8 * y + x] = sum;
        }
    }
    return out;
}

int RoundClip(double v, int lo, int hi) {
    return std::clamp(static_cast<int>(std::round(v)), lo, hi);
}

struct Figures {
    int peak = 0;
    double worst_position_mean = 0;
    double worst_position_mse = 0;
    double overall_mean = 0;
    double overall_mse = 0;
};

Figures MeasureRun(int low, int high, int sign) {
    Ieee1180Random random;
    std::array<long long, 64> sum{};
    std::array<long long, 64> sum_squares{};
    Figures figures;
    for (int n = 0; n < kBlocksPerRun; ++n) {
        Samples samples{};
        for (double& s : samples)
            s = sign * random.Next(low, high);
        Samples forward = ForwardDct(samples);
        std::array<int, 64> block{};
        Samples coefficients{};
        for (int i = 0; i < 64; ++i) {
            block[i] = RoundClip(forward[i], -2048, 2047);
            coefficients[i] = block[i];
        }
        Samples reference = InverseDct(coefficients);
        short out[64];
        InvDctFixedPoint(block.data(), out, 8);
        for (int i = 0; i < 64; ++i) {
            int error = std::clamp<int>(out[i], -256, 255) - RoundClip(reference[i], -256, 255);
            sum[i] += error;
            sum_squares[i] += error * error;
            figures.peak = std::max(figures.peak, std::abs(error));
        }
    }
    long long total = 0, total_squares = 0;
    for (int i = 0; i < 64; ++i) {
        double mean = static_cast<double>(sum[i]) / kBlocksPerRun;
        double mse = static_cast<double>(sum_squares[i]) / kBlocksPerRun;
        if (std::abs(mean) > std::abs(figures.worst_position_mean))
            figures.worst_position_mean = mean;
        figures.worst_position_mse = std::max(figures.worst_position_mse, mse);
        total += sum[i];
        total_squares += sum_squares[i];
    }
    figures.overall_mean = static_cast<double>(total) / (64.0 * kBlocksPerRun);
    figures.overall_mse = static_cast<double>(total_squares) / (64.0 * kBlocksPerRun);
    return figures;
}

bool MeetsIeee1180(const Figures& f) {
    return f.peak <= 1 && std::abs(f.worst_position_mean) <= 0.015 &&
           f.worst_position_mse <= 0.06 && std::abs(f.overall_mean) <= 0.0015 &&
           f.overall_mse <= 0.02;
}

bool ZeroGivesZero() {
    std::array<int, 64> block{};
    short out[64];
    InvDctFixedPoint(block.data(), out, 8);
    return std::all_of(out, out + 64, [](short v) { return v == 0; });
}

}  // namespace

int main() {
    struct Run {
        int low;
        int high;
    };
    const Run runs[] = {{256, 255}, {5, 5}, {300, 300}};
    std::printf("%-12s %4s %4s %10s %10s %10s %10s  %s\n", "range", "sign", "peak",
                "pos mean", "pos mse", "mean", "mse", "IEEE 1180");
    bool all_pass = true;
    for (const Run& run : runs) {
        for (int sign : {1, -1}) {
            Figures f = MeasureRun(run.low, run.high, sign);
            bool pass = MeetsIeee1180(f);
            all_pass = all_pass && pass;
            std::printf("%5d..%-5d %4s %4d %10.6f %10.6f %10.6f %10.6f  %s\n", -run.low, run.high,
                        sign > 0 ? "+" : "-", f.peak, f.worst_position_mean, f.worst_position_mse,
                        f.overall_mean, f.overall_mse, pass ? "meets" : "fails");
        }
    }
    bool zero = ZeroGivesZero();
    std::printf("all-zero block gives all-zero output: %s\n", zero ? "yes" : "no");
    std::printf("overall: %s the IEEE 1180 limits\n", all_pass && zero ? "meets" : "fails");
    return 0;
}
