// The motion-compensation table at every level against the C reference:
// every half-sample phase with and without residual, the 16x16 predictions
// and both block copies,
// from sources at every start column of a word, with several strides, on
// random samples and residuals and on the sums where saturation turns over.
#include <cstring>

#include "decoder/McDsp.h"
#include "tests/checkasm/Checkasm.h"

namespace {

using Rows = checkasm::GuardedRows<uint8_t>;
using checkasm::Random;

// A reference plane big enough for a 16x16 block plus the interpolated
// column and row, from any of 16 start columns (rows run on into the next
// where the stride is short; they are samples all the same).
struct Source {
    explicit Source(ptrdiff_t stride_in, Random& rng, bool extremes)
        : stride(stride_in), samples(static_cast<size_t>(stride_in) * 20) {
        for (auto& s : samples)
            s = extremes ? (rng.Next() & 1 ? 255 : 0) : rng.Byte();
    }
    ptrdiff_t stride;
    std::vector<uint8_t> samples;
};

// Residuals in -8192..8191: random, or chosen to put prediction plus
// residual on the edges of the saturation (-1, 0, 255, 256, 4095, 4096).
std::vector<int16_t> Residuals(Random& rng, int kind) {
    static const int kEdges[] = {-8192, -256, -255, -1, 0, 1, 255, 256, 3840, 4095, 4096, 8191};
    std::vector<int16_t> r(8 * 16);
    for (auto& v : r) {
        if (kind == 0)
            v = static_cast<int16_t>(rng.Range(-8192, 8191));
        else if (kind == 1)
            v = static_cast<int16_t>(rng.Range(-300, 300));
        else
            v = static_cast<int16_t>(kEdges[rng.Next() % 12] - rng.Range(0, 255));
    }
    return r;
}

const ptrdiff_t kStrides[] = {24, 40, 64, 208};

// Every half-sample phase at every level, `trials` sources per stride: the
// put entries alone, or the add entries with residuals drawn after each
// source.
void CheckPhases(bool with_residual, uint32_t seed, int trials) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(seed);
        for (ptrdiff_t stride : kStrides) {
            for (int trial = 0; trial < trials; ++trial) {
                Source src(stride, rng, trial % 8 == 0);
                const std::vector<int16_t> residual =
                    with_residual ? Residuals(rng, trial % 3) : std::vector<int16_t>();
                const int column = trial % 16;
                const ptrdiff_t residual_stride = trial % 2 ? 16 : 8;
                const uint8_t* s = src.samples.data() + column + stride;
                for (int hy = 0; hy < 2; ++hy) {
                    for (int hx = 0; hx < 2; ++hx) {
                        Rows want(8, 8, static_cast<int>(stride));
                        Rows got(8, 8, static_cast<int>(stride));
                        if (with_residual) {
                            ref.add[hy][hx](s, residual.data(), want.origin(), stride,
                                            residual_stride);
                            dsp.add[hy][hx](s, residual.data(), got.origin(), stride,
                                            residual_stride);
                        } else {
                            ref.put[hy][hx](s, want.origin(), stride);
                            dsp.put[hy][hx](s, got.origin(), stride);
                        }
                        ASSERT_TRUE(checkasm::SameWrites(want, got))
                            << level.name << (with_residual ? " add[" : " put[") << hy << "][" << hx
                            << "] column " << column << " stride " << stride;
                    }
                }
            }
        }
    });
}

TEST(CheckasmMc, PhasesWithoutResidual) { CheckPhases(false, 1, 64); }
TEST(CheckasmMc, PhasesWithResidual) { CheckPhases(true, 2, 96); }

TEST(CheckasmMc, Phases16x16) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(4);
        for (ptrdiff_t stride : kStrides) {
            for (int trial = 0; trial < 48; ++trial) {
                Source src(stride, rng, trial % 8 == 0);
                const int column = trial % 16;
                const uint8_t* s = src.samples.data() + column + stride;
                for (int hy = 0; hy < 2; ++hy) {
                    for (int hx = 0; hx < 2; ++hx) {
                        Rows want(16, 16, static_cast<int>(stride));
                        Rows got(16, 16, static_cast<int>(stride));
                        ref.put16[hy][hx](s, want.origin(), stride);
                        dsp.put16[hy][hx](s, got.origin(), stride);
                        ASSERT_TRUE(checkasm::SameWrites(want, got))
                            << level.name << " put16[" << hy << "][" << hx << "] column "
                            << column << " stride " << stride;
                    }
                }
            }
        }
    });
}

TEST(CheckasmMc, BlockCopies) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(3);
        for (ptrdiff_t stride : kStrides) {
            for (int column = 0; column < 16; ++column) {
                Source src(stride, rng, false);
                const uint8_t* s = src.samples.data() + column;
                const struct {
                    McCopyFn want, got;
                    int size;
                } copies[] = {{ref.copy16, dsp.copy16, 16}, {ref.copy8, dsp.copy8, 8}};
                for (const auto& c : copies) {
                    Rows want(c.size, c.size, static_cast<int>(stride));
                    Rows got(c.size, c.size, static_cast<int>(stride));
                    c.want(s, want.origin(), stride);
                    c.got(s, got.origin(), stride);
                    ASSERT_TRUE(checkasm::SameWrites(want, got))
                        << level.name << " copy" << c.size << " column " << column;
                }
            }
        }
    });
}

}  // namespace
