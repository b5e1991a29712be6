// A decompress context of the colour layer alone for colour-conversion
// tests: its own Y, U and V planes (strides wider than the picture), an
// opened colour converter, and no decoder.
#pragma once

#include <cstdint>
#include <vector>

#include "color/ColorContext.h"
#include "color/ColorConverter.h"
#include "tests/support/CountingAllocator.h"

class PictureContext {
public:
    PictureContext(int width, int height, int luma_pad = 5, int chroma_pad = 3)
        : luma_stride_(width + luma_pad),
          chroma_stride_((width + 1) / 2 + chroma_pad),
          y_(static_cast<size_t>(luma_stride_) * (height > 0 ? height : 1), 0),
          u_(static_cast<size_t>(chroma_stride_) * ((height + 1) / 2 > 0 ? (height + 1) / 2 : 1),
             128),
          v_(u_.size(), 128),
          ctx_(OpenColorContext(alloc_.get())) {
        picture_.width = width;
        picture_.height = height;
        Put();
    }
    ~PictureContext() { CloseColorContext(ctx_); }
    PictureContext(const PictureContext&) = delete;
    PictureContext& operator=(const PictureContext&) = delete;

    // Makes the planes the current picture (as a successful decode would).
    void Show() {
        picture_.planes[0] = y_.data();
        picture_.planes[1] = u_.data();
        picture_.planes[2] = v_.data();
        picture_.luma_stride = luma_stride_;
        picture_.chroma_stride = chroma_stride_;
        Put();
    }
    // Attaches an alpha plane (null: opaque again).
    void AttachAlpha(uint8_t* alpha, int stride) {
        picture_.planes[3] = alpha;
        picture_.alpha_stride = stride;
        Put();
    }
    // Takes the planes block away, which the outputs read as no picture.
    void DropPlanesBlock() {
        picture_.planes_block = false;
        Put();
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
        const ColorConverter_t* cc = converter();
        return PackedToArgb(
            PixelSum(cc, ChromaSum(cc, U(col / 2, row / 2), V(col / 2, row / 2)), Y(col, row)));
    }

    void* context() { return ctx_; }
    ColorConverter_t* converter() const { return ContextColorConverter(ctx_); }
    // The picture as the context shows it.
    const ContextPicture_t& picture() const { return picture_; }
    CountingAllocator& allocator() { return alloc_; }
    int width() const { return picture_.width; }
    int height() const { return picture_.height; }

private:
    void Put() { SetContextPicture(ctx_, picture_); }

    CountingAllocator alloc_;
    int luma_stride_;
    int chroma_stride_;
    std::vector<uint8_t> y_, u_, v_;
    ContextPicture_t picture_{{nullptr, nullptr, nullptr, nullptr}, 0, 0, 0, 0, 0, true};
    void* ctx_;
};
