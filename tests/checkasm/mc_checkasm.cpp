// The motion-compensation table at every level against the C reference:
// every half-sample phase with and without residual, the 16x16 predictions
// alone and with the residual of their coded quarters, the chroma pairs and
// both block copies, from sources at every start column of a word, with
// several strides, on random samples and residuals and on the sums where
// saturation turns over.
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

// Both chroma blocks of a macroblock in one call, at every phase: each
// block's own source (U and V from separate planes), each block's residual
// or none, and the zero residual of an uncoded block beside a coded one.
void CheckChromaPairs(bool with_residual, uint32_t seed, int trials) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(seed);
        for (ptrdiff_t stride : kStrides) {
            for (int trial = 0; trial < trials; ++trial) {
                Source src_u(stride, rng, trial % 8 == 0);
                Source src_v(stride, rng, trial % 8 == 4);
                std::vector<int16_t> residual_u;
                std::vector<int16_t> residual_v;
                if (with_residual) {
                    residual_u = Residuals(rng, trial % 3);
                    residual_v = Residuals(rng, (trial + 1) % 3);
                }
                // Uncoded U, uncoded V, or both coded.
                const int coded = trial % 3;
                const int16_t* ru = coded == 0 ? kZeroChromaResidual : residual_u.data();
                const int16_t* rv = coded == 1 ? kZeroChromaResidual : residual_v.data();
                const int column = trial % 16;
                const uint8_t* su = src_u.samples.data() + column + stride;
                const uint8_t* sv = src_v.samples.data() + (15 - column) + stride;
                for (int hy = 0; hy < 2; ++hy) {
                    for (int hx = 0; hx < 2; ++hx) {
                        Rows want_u(8, 8, static_cast<int>(stride));
                        Rows want_v(8, 8, static_cast<int>(stride));
                        Rows got_u(8, 8, static_cast<int>(stride));
                        Rows got_v(8, 8, static_cast<int>(stride));
                        if (with_residual) {
                            ref.chroma_add[hy][hx](su, sv, ru, rv, want_u.origin(), want_v.origin(),
                                                   stride);
                            dsp.chroma_add[hy][hx](su, sv, ru, rv, got_u.origin(), got_v.origin(),
                                                   stride);
                        } else {
                            ref.chroma_put[hy][hx](su, sv, want_u.origin(), want_v.origin(),
                                                   stride);
                            dsp.chroma_put[hy][hx](su, sv, got_u.origin(), got_v.origin(), stride);
                        }
                        const char* what = with_residual ? " chroma_add[" : " chroma_put[";
                        ASSERT_TRUE(checkasm::SameWrites(want_u, got_u))
                            << level.name << what << hy << "][" << hx << "] U column " << column
                            << " stride " << stride;
                        ASSERT_TRUE(checkasm::SameWrites(want_v, got_v))
                            << level.name << what << hy << "][" << hx << "] V column "
                            << 15 - column << " stride " << stride;
                    }
                }
            }
        }
    });
}

TEST(CheckasmMc, ChromaPairsWithoutResidual) { CheckChromaPairs(false, 5, 48); }
TEST(CheckasmMc, ChromaPairsWithResidual) { CheckChromaPairs(true, 6, 96); }

// The C pairs are the single-block kernels applied to U, then V: the same
// samples as two calls of put and add (with the zero residual for an
// uncoded block).
TEST(CheckasmMc, ChromaPairsAreTwoBlocks) {
    const McDsp_t c = checkasm::Filled(McDspInitC);
    Random rng(7);
    const ptrdiff_t stride = 40;
    for (int trial = 0; trial < 24; ++trial) {
        Source src_u(stride, rng, false);
        Source src_v(stride, rng, trial % 2 == 0);
        const std::vector<int16_t> residual_u = Residuals(rng, trial % 3);
        const std::vector<int16_t> residual_v = Residuals(rng, 2);
        const uint8_t* su = src_u.samples.data() + trial % 16 + stride;
        const uint8_t* sv = src_v.samples.data() + 3 + stride;
        for (int hy = 0; hy < 2; ++hy) {
            for (int hx = 0; hx < 2; ++hx) {
                Rows pair_u(8, 8, static_cast<int>(stride));
                Rows pair_v(8, 8, static_cast<int>(stride));
                Rows one_u(8, 8, static_cast<int>(stride));
                Rows one_v(8, 8, static_cast<int>(stride));
                c.chroma_add[hy][hx](su, sv, residual_u.data(), residual_v.data(), pair_u.origin(),
                                     pair_v.origin(), stride);
                c.add[hy][hx](su, residual_u.data(), one_u.origin(), stride, 8);
                c.add[hy][hx](sv, residual_v.data(), one_v.origin(), stride, 8);
                EXPECT_TRUE(checkasm::SameWrites(one_u, pair_u)) << "add " << hy << hx;
                EXPECT_TRUE(checkasm::SameWrites(one_v, pair_v)) << "add " << hy << hx;
                Rows zero_u(8, 8, static_cast<int>(stride));
                Rows put_u(8, 8, static_cast<int>(stride));
                Rows put_v(8, 8, static_cast<int>(stride));
                c.chroma_add[hy][hx](su, sv, kZeroChromaResidual, residual_v.data(),
                                     zero_u.origin(), pair_v.origin(), stride);
                c.chroma_put[hy][hx](su, sv, put_u.origin(), put_v.origin(), stride);
                c.put[hy][hx](su, one_u.origin(), stride);
                c.put[hy][hx](sv, one_v.origin(), stride);
                EXPECT_TRUE(checkasm::SameWrites(one_u, zero_u)) << "zero " << hy << hx;
                EXPECT_TRUE(checkasm::SameWrites(one_u, put_u)) << "put " << hy << hx;
                EXPECT_TRUE(checkasm::SameWrites(one_v, put_v)) << "put " << hy << hx;
            }
        }
    }
}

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
                            << level.name << " put16[" << hy << "][" << hx << "] column " << column
                            << " stride " << stride;
                    }
                }
            }
        }
    });
}

// The 16x16 prediction with the residual of its coded quarters, at every
// phase and for all sixteen sets of coded quarters; the residual of the
// quarters not coded holds values that must change nothing.
TEST(CheckasmMc, Phases16x16WithResidual) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(8);
        for (ptrdiff_t stride : kStrides) {
            for (int trial = 0; trial < 64; ++trial) {
                Source src(stride, rng, trial % 8 == 0);
                std::vector<int16_t> residual = Residuals(rng, trial % 3);
                const std::vector<int16_t> lower = Residuals(rng, (trial + 1) % 3);
                residual.insert(residual.end(), lower.begin(), lower.end());
                const unsigned coded = static_cast<unsigned>(trial % 16);
                const int column = (trial / 4) % 16;
                const uint8_t* s = src.samples.data() + column + stride;
                for (int hy = 0; hy < 2; ++hy) {
                    for (int hx = 0; hx < 2; ++hx) {
                        Rows want(16, 16, static_cast<int>(stride));
                        Rows got(16, 16, static_cast<int>(stride));
                        ref.add16[hy][hx](s, residual.data(), want.origin(), stride, coded);
                        dsp.add16[hy][hx](s, residual.data(), got.origin(), stride, coded);
                        ASSERT_TRUE(checkasm::SameWrites(want, got))
                            << level.name << " add16[" << hy << "][" << hx << "] coded " << coded
                            << " column " << column << " stride " << stride;
                    }
                }
            }
        }
    });
}

// Every residual value -8192..8191 added to every prediction 0..255, by the
// copy phase of the 16x16 entry on all four quarters, the 8x8 entry on each
// quarter and the chroma pair on the quarters side by side: residual i of
// a 16x16 block meets prediction (i + shift) & 255 for every shift.
TEST(CheckasmMc, EverySumOfPredictionAndResidual) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    constexpr ptrdiff_t kStride = 32;
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        std::vector<uint8_t> src(static_cast<size_t>(kStride) * 17);
        int16_t residual[256];
        int16_t chroma[4][64];  // the quarters, in rows of 8
        Rows want(16, 16, static_cast<int>(kStride));
        Rows got(16, 16, static_cast<int>(kStride));
        // Runs `kernel` (a call of an entry given its table and output) on
        // both tables and compares.
        const auto same = [&](const char* what, int first, int shift, auto kernel) {
            kernel(ref, want.origin());
            kernel(dsp, got.origin());
            return checkasm::SameWrites(want, got)
                   << level.name << " " << what << ", residuals from " << first << ", shift "
                   << shift;
        };
        for (int first = -8192; first < 8192; first += 256) {
            for (int i = 0; i < 256; ++i)
                residual[i] = static_cast<int16_t>(first + i);
            for (int q = 0; q < 4; ++q)
                for (int i = 0; i < 64; ++i)
                    chroma[q][i] = residual[(q / 2) * 128 + (i / 8) * 16 + (q % 2) * 8 + i % 8];
            for (int shift = 0; shift < 256; ++shift) {
                for (int i = 0; i < 256; ++i)
                    src[(i / 16) * kStride + i % 16] = static_cast<uint8_t>(i + shift);
                ASSERT_TRUE(same("add16", first, shift, [&](const McDsp_t& d, uint8_t* out) {
                    d.add16[0][0](src.data(), residual, out, kStride, 0xf);
                }));
                ASSERT_TRUE(same("add", first, shift, [&](const McDsp_t& d, uint8_t* out) {
                    for (int q = 0; q < 4; ++q) {
                        const ptrdiff_t at = (q / 2) * 8 * kStride + (q % 2) * 8;
                        d.add[0][0](src.data() + at, residual + (q / 2) * 128 + (q % 2) * 8,
                                    out + at, kStride, 16);
                    }
                }));
                ASSERT_TRUE(same("chroma_add", first, shift, [&](const McDsp_t& d, uint8_t* out) {
                    for (int top = 0; top < 2; ++top) {
                        const ptrdiff_t at = top * 8 * kStride;
                        d.chroma_add[0][0](src.data() + at, src.data() + at + 8, chroma[2 * top],
                                           chroma[2 * top + 1], out + at, out + at + 8, kStride);
                    }
                }));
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

// The side fills of a reference plane, on random samples, at several widths
// and heights and every start column of a word: the level writes what the
// reference writes, and both write only the sides of the rows.
TEST(CheckasmMc, FillSides) {
    const McDsp_t ref = checkasm::Filled(McDspInitC);
    checkasm::ForEachSimdLevel(McDspInit, [&](const McDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(8);
        const ptrdiff_t widths[] = {1, 3, 8, 16, 24, 176, 360};
        const ptrdiff_t heights[] = {1, 2, 7};
        for (int border : {16, 8}) {
            const McFillSidesFn want_fill = border == 16 ? ref.fill_sides16 : ref.fill_sides8;
            const McFillSidesFn got_fill = border == 16 ? dsp.fill_sides16 : dsp.fill_sides8;
            for (ptrdiff_t width : widths) {
                for (ptrdiff_t height : heights) {
                    const int column = static_cast<int>(rng.Next() % 16);
                    const ptrdiff_t stride = width + 2 * border + column + 1;
                    std::vector<uint8_t> before(static_cast<size_t>(stride * (height + 2)));
                    for (auto& v : before)
                        v = rng.Byte();
                    std::vector<uint8_t> want = before;
                    std::vector<uint8_t> got = before;
                    const ptrdiff_t at = stride + border + column;
                    want_fill(want.data() + at, width, height, stride);
                    got_fill(got.data() + at, width, height, stride);
                    ASSERT_EQ(want, got) << level.name << " fill_sides" << border << " width "
                                         << width << " height " << height;
                    for (size_t i = 0; i < got.size(); ++i) {
                        const ptrdiff_t from = static_cast<ptrdiff_t>(i) - at;
                        const ptrdiff_t y = from >= -border ? (from + border) / stride : -1;
                        const ptrdiff_t x = from - y * stride;
                        const bool side =
                            y >= 0 && y < height &&
                            ((x >= -border && x < 0) || (x >= width && x < width + border));
                        if (!side)
                            ASSERT_EQ(got[i], before[i]) << level.name << " byte " << i;
                        else
                            ASSERT_EQ(got[i], before[static_cast<size_t>(at + y * stride +
                                                                         (x < 0 ? 0 : width - 1))])
                                << level.name << " side byte " << i;
                    }
                }
            }
        }
    });
}

}  // namespace
