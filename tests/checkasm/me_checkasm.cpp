// The encoder's motion-estimation table at every level against the C
// reference: the four-block SAD and every half-sample phase of the 16x16 and
// 8x8 SADs, from every start column of a word, with several strides, on
// random samples, on samples of 0 and 255 alone (the largest differences)
// and on equal pictures. Each block ends where its buffer ends, so a kernel
// that read past what its entry may read would leave the buffer (the asan
// build reports it).
#include <cstdint>
#include <vector>

#include "encoder/MeDsp.h"
#include "tests/checkasm/Checkasm.h"

namespace {

using checkasm::Random;

const ptrdiff_t kStrides[] = {24, 40, 64, 208};

// A source and a reference block of `size` rows at column `column`, each in
// a buffer that ends with the last sample the entry may read.
struct Blocks {
    Blocks(Random& rng, ptrdiff_t stride, int size, int column, int kind)
        : src(static_cast<size_t>(stride) * (size - 1) + column + size),
          ref(static_cast<size_t>(stride) * size + column + size + 1) {
        for (uint8_t& sample : src)
            sample = Sample(rng, kind);
        for (size_t i = 0; i < ref.size(); ++i)
            ref[i] = kind == 3 && i < src.size() ? src[i] : Sample(rng, kind);
        s = src.data() + column;
        r = ref.data() + column;
    }
    // 0: random, 1: 0 or 255, 2: a narrow band, 3: the reference equals the source.
    static uint8_t Sample(Random& rng, int kind) {
        if (kind == 1)
            return rng.Next() & 1 ? 255 : 0;
        if (kind == 2)
            return static_cast<uint8_t>(120 + rng.Range(0, 8));
        return rng.Byte();
    }
    std::vector<uint8_t> src;
    std::vector<uint8_t> ref;
    const uint8_t* s;
    const uint8_t* r;
};

TEST(CheckasmMe, FourBlockSad) {
    const qvenc::MeDsp ref = checkasm::Filled(qvenc::MeDspInitC);
    checkasm::ForEachSimdLevel(
        qvenc::MeDspInit, [&](const qvenc::MeDsp& dsp, const CpuLevel_t& level) {
            Random rng(11);
            for (ptrdiff_t stride : kStrides) {
                for (int trial = 0; trial < 64; ++trial) {
                    const int column = trial % 16;
                    Blocks b(rng, stride, 16, column, trial % 4);
                    int want[4];
                    int got[4] = {-1, -1, -1, -1};
                    ref.quad16(b.s, b.r, stride, want);
                    dsp.quad16(b.s, b.r, stride, got);
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(got[k], want[k])
                            << checkasm::At(level, "quad16 block ") << k << " column " << column
                            << " stride " << stride << " kind " << trial % 4;
                }
            }
        });
}

TEST(CheckasmMe, HalfSampleSads) {
    const qvenc::MeDsp ref = checkasm::Filled(qvenc::MeDspInitC);
    checkasm::ForEachSimdLevel(
        qvenc::MeDspInit, [&](const qvenc::MeDsp& dsp, const CpuLevel_t& level) {
            Random rng(12);
            for (ptrdiff_t stride : kStrides) {
                for (int trial = 0; trial < 64; ++trial) {
                    const int column = trial % 16;
                    for (int size : {16, 8}) {
                        Blocks b(rng, stride, size, column, trial % 4);
                        for (int hy = 0; hy < 2; ++hy)
                            for (int hx = 0; hx < 2; ++hx) {
                                const qvenc::SadFn want =
                                    size == 16 ? ref.sad16[hy][hx] : ref.sad8[hy][hx];
                                const qvenc::SadFn got =
                                    size == 16 ? dsp.sad16[hy][hx] : dsp.sad8[hy][hx];
                                ASSERT_EQ(got(b.s, b.r, stride), want(b.s, b.r, stride))
                                    << checkasm::At(level, "sad") << size << "[" << hy << "][" << hx
                                    << "] column " << column << " stride " << stride << " kind "
                                    << trial % 4;
                            }
                    }
                }
            }
        });
}

}  // namespace
