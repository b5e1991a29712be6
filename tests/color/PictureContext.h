// A decompress context filled by hand for colour-conversion tests: its own
// Y, U and V planes (strides wider than the picture), an opened colour
// converter, and no decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "color/ColorConverter.h"
#include "color/DecompressContextRecord.h"
#include "framework/CpuFeatures.h"
#include "tests/support/CountingAllocator.h"

class PictureContext {
public:
    PictureContext(int width, int height, int luma_pad = 5, int chroma_pad = 3)
        : luma_stride_(width + luma_pad),
          chroma_stride_((width + 1) / 2 + chroma_pad),
          y_(static_cast<size_t>(luma_stride_) * (height > 0 ? height : 1), 0),
          u_(static_cast<size_t>(chroma_stride_) * ((height + 1) / 2 > 0 ? (height + 1) / 2 : 1),
             128),
          v_(u_.size(), 128) {
        ColorDspInit(&ctx_.color_dsp, GetCpuFeatures());
        ctx_.converter = OpenColorConverter(alloc_.get());
        ctx_.width = width;
        ctx_.height = height;
        ctx_.planes = &planes_;
    }
    ~PictureContext() { CloseColorConverter(ctx_.converter); }
    PictureContext(const PictureContext&) = delete;
    PictureContext& operator=(const PictureContext&) = delete;

    // Makes the planes the current picture (as a successful decode would).
    void Show() {
        planes_.y_plane = y_.data();
        planes_.u_plane = u_.data();
        planes_.v_plane = v_.data();
        ctx_.luma_stride = luma_stride_;
        ctx_.chroma_stride = chroma_stride_;
    }
    void Fill(uint8_t y, uint8_t u, uint8_t v) {
        y_.assign(y_.size(), y);
        u_.assign(u_.size(), u);
        v_.assign(v_.size(), v);
    }
    // Deterministic samples over the whole range 0..255, padding included.
    void FillPattern(uint32_t seed) {
        uint32_t x = seed;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return static_cast<uint8_t>(x >> 24);
        };
        for (auto& s : y_)
            s = next();
        for (auto& s : u_)
            s = next();
        for (auto& s : v_)
            s = next();
    }

    uint8_t& Y(int col, int row) { return y_[static_cast<size_t>(row) * luma_stride_ + col]; }
    uint8_t& U(int ccol, int crow) { return u_[static_cast<size_t>(crow) * chroma_stride_ + ccol]; }
    uint8_t& V(int ccol, int crow) { return v_[static_cast<size_t>(crow) * chroma_stride_ + ccol]; }

    // The opaque pixel at (col, row) by the addressing rule: luma of the
    // pixel, chroma of its column pair and row pair.
    uint32_t Expected32(int col, int row) {
        const ColorConverter_t* cc = ctx_.converter;
        return PackedToArgb(
            PixelSum(cc, ChromaSum(cc, U(col / 2, row / 2), V(col / 2, row / 2)), Y(col, row)));
    }

    DecompressContext_t* context() { return &ctx_; }
    FramePlanes_t* planes() { return &planes_; }
    CountingAllocator& allocator() { return alloc_; }
    int width() const { return ctx_.width; }
    int height() const { return ctx_.height; }

private:
    CountingAllocator alloc_;
    int luma_stride_;
    int chroma_stride_;
    std::vector<uint8_t> y_, u_, v_;
    FramePlanes_t planes_{};
    DecompressContext_t ctx_{};
};
