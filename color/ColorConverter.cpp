/*
 * Builds the tables that reduce YUV to RGB conversion to lookups and additions. Opening allocates
 * one block and fills its three tables; closing frees it.
 */
#include "color/ColorConverter.h"

#include "framework/TaggedBlock.h"

namespace {

constexpr int kLumaMin = 16;
constexpr int kLumaMax = 235;
constexpr int kChromaRange = 112;
// Every chroma field carries this bias so that it is never negative.
constexpr int kChromaBias = 256;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint32_t Pack(int r, int g, int b) {
    // Nothing is masked here, so a negative value or one above 1023 would spill into a
    // neighbouring channel.
    return static_cast<uint32_t>(r) << 22 | static_cast<uint32_t>(g) << 12 |
           static_cast<uint32_t>(b) << 2;
}

}  // namespace

void SetYImpact(unsigned int* table) {
    for (int i = 0; i < 256; ++i) {
        int a = Clamp(i, kLumaMin, kLumaMax);
        // 298/256 ~ 255/219; 4767 = 298 * 16 - 1 puts Y 16 at exactly 0.
        int t = (298 * a - 4767) >> 8;
        // Y 235 gives 65263 >> 8 = 254, the largest luma term.
        table[i] = Pack(t, t, t);
    }
}

void SetUVImpact(unsigned int* u_table, unsigned int* v_table) {
    for (int k = 0; k < 256; ++k) {
        int c = Clamp(k - 128, -kChromaRange, kChromaRange);
        // At c = -112 blue is -226 + 256 = 30, still positive. The U and V biases total 512 per
        // channel, which kPixelConstant cancels through carries from B into G into R.
        u_table[k] = Pack(kChromaBias, ((128 - 100 * c) >> 8) + kChromaBias,
                          ((516 * c) >> 8) + kChromaBias);
        v_table[k] = Pack(((409 * c + 128) >> 8) + kChromaBias,
                          ((128 - 208 * c) >> 8) + kChromaBias, kChromaBias);
    }
}

ColorConverter_t* OpenColorConverter(IAllocator* allocator) {
    auto* converter =
        static_cast<ColorConverter_t*>(IAllocator_Malloc(allocator, sizeof(ColorConverter_t)));
    if (converter == nullptr)
        return nullptr;
    SetYImpact(converter->y_impact);
    SetUVImpact(converter->u_impact, converter->v_impact);
    return converter;
}

// The tables lie inside the block, so one free releases everything.
void CloseColorConverter(ColorConverter_t* converter) { IAllocator_Free(converter); }
