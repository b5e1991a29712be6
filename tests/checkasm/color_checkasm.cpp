// The colour table at every level against the C reference: BGRA rows (one
// row or two sharing chroma) of every width up to a few vectors and of a
// wide picture, all 2^24 Y, U, V combinations, and the 32- and 16-bit spans
// from even and odd start columns in all three 16-bit layouts.
#include "color/ColorConverter.h"
#include "color/ColorDsp.h"
#include "color/RgbBlitters.h"
#include "tests/checkasm/Checkasm.h"
#include "tests/support/CountingAllocator.h"

namespace {

using Bytes = checkasm::GuardedRows<uint8_t>;
using checkasm::Random;

class CheckasmColor : public ::testing::Test {
protected:
    void SetUp() override {
        cc_ = OpenColorConverter(alloc_.get());
        ASSERT_NE(cc_, nullptr);
        ColorDspInitC(&ref_);
    }
    void TearDown() override { CloseColorConverter(cc_); }

    static std::vector<uint8_t> Samples(Random& rng, size_t n) {
        std::vector<uint8_t> s(n);
        for (auto& v : s)
            v = rng.Byte();
        return s;
    }

    // Both rows of `width` pixels through both tables; the outputs must match
    // byte for byte, canaries included.
    void CheckRows(const ColorDsp_t& dsp, const char* level, const uint8_t* y0, const uint8_t* y1,
                   const uint8_t* u, const uint8_t* v, int width) {
        const int row = 4 * width;
        Bytes want(2, row, row + 8);
        Bytes got(2, row, row + 8);
        const int rows_stride = row + 8;
        ref_.bgra_rows(cc_, y0, y1, u, v, want.origin(), want.origin() + rows_stride, width);
        dsp.bgra_rows(cc_, y0, y1, u, v, got.origin(), got.origin() + rows_stride, width);
        ASSERT_TRUE(checkasm::SameWrites(want, got))
            << level << " width " << width << (y1 ? "" : " one row");
    }

    CountingAllocator alloc_;
    ColorConverter_t* cc_ = nullptr;
    ColorDsp_t ref_;
};

TEST_F(CheckasmColor, BgraRowsOfEveryWidth) {
    checkasm::ForEachSimdLevel(ColorDspInit, [&](const ColorDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(21);
        for (int width = 0; width <= 80; ++width) {
            for (int trial = 0; trial < 4; ++trial) {
                // Luma rows start at any offset: no alignment is assumed.
                const int shift = trial;
                const auto y = Samples(rng, 2 * width + 8);
                const auto c = Samples(rng, width + 8);
                const uint8_t* y0 = y.data() + shift;
                const uint8_t* y1 = y.data() + width + 4;
                CheckRows(dsp, level.name, y0, trial % 2 ? nullptr : y1, c.data() + shift,
                          c.data() + width / 2 + 2, width);
            }
        }
        const auto y = Samples(rng, 2 * 1921);
        const auto c = Samples(rng, 2 * 961);
        CheckRows(dsp, level.name, y.data(), y.data() + 1921, c.data(), c.data() + 961, 1921);
    });
}

// Every (Y, U, V): chroma column i of a row pair holds U = i & 255 and
// V = i >> 8, and its four pixels take four Y values; 64 row pairs go
// through all 256 Y values.
TEST_F(CheckasmColor, BgraRowsOfEverySample) {
    constexpr int kPairs = 65536;
    constexpr int kWidth = 2 * kPairs;
    std::vector<uint8_t> u(kPairs), v(kPairs), y0(kWidth), y1(kWidth);
    for (int i = 0; i < kPairs; ++i) {
        u[i] = static_cast<uint8_t>(i);
        v[i] = static_cast<uint8_t>(i >> 8);
    }
    std::vector<uint8_t> want(2 * 4 * size_t{kWidth}), got(want.size());
    checkasm::ForEachSimdLevel(ColorDspInit, [&](const ColorDsp_t& dsp, const CpuLevel_t& level) {
        for (int pass = 0; pass < 64; ++pass) {
            for (int i = 0; i < kPairs; ++i) {
                y0[2 * i] = static_cast<uint8_t>(4 * pass);
                y0[2 * i + 1] = static_cast<uint8_t>(4 * pass + 1);
                y1[2 * i] = static_cast<uint8_t>(4 * pass + 2);
                y1[2 * i + 1] = static_cast<uint8_t>(4 * pass + 3);
            }
            ref_.bgra_rows(cc_, y0.data(), y1.data(), u.data(), v.data(), want.data(),
                           want.data() + 4 * kWidth, kWidth);
            dsp.bgra_rows(cc_, y0.data(), y1.data(), u.data(), v.data(), got.data(),
                          got.data() + 4 * kWidth, kWidth);
            ASSERT_EQ(want, got) << level.name << " luma " << 4 * pass << ".." << 4 * pass + 3;
        }
    });
}

const Rgb16Layout_t kLayouts[] = {
    Rgb16LayoutFor(ePixelFormatRGB555),
    Rgb16LayoutFor(ePixelFormatRGB565),
    Rgb16LayoutFor(ePixelFormatARGB4444),
    // Masks that read past a channel's value bits: the guard bits above red,
    // and those between green and red.
    {16, 0xfc00u, 10, 0x03e0u, 5, 0x001fu, 0},
    {15, 0x7c00u, 10, 0x0ff0u, 5, 0x000fu, 0},
};

TEST_F(CheckasmColor, SpansFromEvenAndOddColumns) {
    checkasm::ForEachSimdLevel(ColorDspInit, [&](const ColorDsp_t& dsp, const CpuLevel_t& level) {
        Random rng(22);
        for (int count = 0; count <= 70; ++count) {
            for (int odd = 0; odd < 2; ++odd) {
                const auto y = Samples(rng, count + 4);
                const auto u = Samples(rng, count / 2 + 4);
                const auto v = Samples(rng, count / 2 + 4);
                checkasm::GuardedRows<uint32_t> want32(1, count, count + 1);
                checkasm::GuardedRows<uint32_t> got32(1, count, count + 1);
                ref_.span32(cc_, y.data(), u.data(), v.data(), want32.origin(), count, odd);
                dsp.span32(cc_, y.data(), u.data(), v.data(), got32.origin(), count, odd);
                ASSERT_TRUE(checkasm::SameWrites(want32, got32))
                    << level.name << " span32 count " << count << " odd " << odd;
                for (const Rgb16Layout_t& layout : kLayouts) {
                    checkasm::GuardedRows<uint16_t> want16(1, count, count + 1);
                    checkasm::GuardedRows<uint16_t> got16(1, count, count + 1);
                    ref_.span16(cc_, y.data(), u.data(), v.data(), want16.origin(), count, odd,
                                layout);
                    dsp.span16(cc_, y.data(), u.data(), v.data(), got16.origin(), count, odd,
                               layout);
                    ASSERT_TRUE(checkasm::SameWrites(want16, got16))
                        << level.name << " span16 fixed " << layout.fixed << " count " << count
                        << " odd " << odd;
                }
            }
        }
    });
}

}  // namespace
