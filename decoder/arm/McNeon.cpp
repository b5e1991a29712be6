// NEON versions of the motion-compensation kernels: the 8x8 blocks, the
// 16x16 predictions with and without the residual of their coded quarters,
// the chroma pairs and the block copies of skipped macroblocks. This unit
// alone is built with -mfpu=neon; it is only called once the CPU has
// reported NEON.
//
// Every half-sample average maps onto one rounding instruction: vrhadd gives
// (a + b + 1) >> 1 and vrshrn(sum, 2) gives (sum + 2) >> 2, both without
// intermediate overflow. Rows are loaded and stored without alignment hints,
// so any source column and any stride work. The sources one column to the
// right have pointers of their own, so that every load and store steps its
// pointer by the stride in the same instruction.
#include "decoder/arm/McNeon.h"

#include <arm_neon.h>

namespace {

constexpr int kBlockSize = 8;

// Prediction plus residual as a wrapping 16-bit sum u, saturated: 0..255
// stays, 256..4095 gives 255, every other pattern (negative sums, 4096 and
// more) gives 0. Shifting left by 3 with unsigned saturation makes u < 8192
// 8u and every other pattern 0xffff; read as signed, that is negative
// exactly when u is 4096 or more, and the signed-to-unsigned narrowing shift
// back by 3 turns the negatives into 0 and clamps the rest at 255.
inline uint8x8_t AddResidual(uint8x8_t prediction, int16x8_t residual) {
    const uint16x8_t sum = vaddw_u8(vreinterpretq_u16_s16(residual), prediction);
    return vqshrun_n_s16(vreinterpretq_s16_u16(vqshlq_n_u16(sum, 3)), 3);
}

// Two q registers of 16-bit lanes narrowed into the halves of one of bytes,
// rounding (x + 2) >> 2 or saturating as AddResidual does. On 32-bit ARM
// each narrowing instruction writes its half of the result directly; the
// intrinsics there narrow into two registers and move one.
inline uint8x16_t RoundPair(uint16x8_t low, uint16x8_t high) {
#if defined(__aarch64__)
    return vrshrn_high_n_u16(vrshrn_n_u16(low, 2), high, 2);
#else
    uint8x16_t out;
    asm("vrshrn.i16 %e0, %q1, #2\n\tvrshrn.i16 %f0, %q2, #2" : "=&w"(out) : "w"(low), "w"(high));
    return out;
#endif
}

inline uint8x16_t SaturatePair(uint16x8_t low_sum, uint16x8_t high_sum) {
    const int16x8_t low = vreinterpretq_s16_u16(vqshlq_n_u16(low_sum, 3));
    const int16x8_t high = vreinterpretq_s16_u16(vqshlq_n_u16(high_sum, 3));
#if defined(__aarch64__)
    return vqshrun_high_n_s16(vqshrun_n_s16(low, 3), high, 3);
#else
    uint8x16_t out;
    asm("vqshrun.s16 %e0, %q1, #3\n\tvqshrun.s16 %f0, %q2, #3" : "=&w"(out) : "w"(low), "w"(high));
    return out;
#endif
}

// A row of 16 residual values, stepping past it: one load of 32 bytes on
// 32-bit ARM (the intrinsics there load each half from its own address).
inline int16x8x2_t LoadResidualRow(const int16_t*& residual) {
    int16x8x2_t row;
#if defined(__aarch64__)
    row.val[0] = vld1q_s16(residual);
    row.val[1] = vld1q_s16(residual + 8);
    residual += 16;
#else
    asm("vld1.16 %h0, [%1]!"
        : "=w"(row), "+r"(residual)
        : "m"(*reinterpret_cast<const int16_t(*)[16]>(residual)));
#endif
    return row;
}

// A row stored and its pointer stepped by the stride. On 32-bit ARM the
// store takes the step itself: the compiler often steps the pointer apart.
#if defined(__aarch64__)
inline void StoreRow(uint8_t*& dst, uint8x8_t row, ptrdiff_t stride) {
    vst1_u8(dst, row);
    dst += stride;
}
inline void StoreRow(uint8_t*& dst, uint8x16_t row, ptrdiff_t stride) {
    vst1q_u8(dst, row);
    dst += stride;
}
#else
inline void StoreRow(uint8_t*& dst, uint8x8_t row, ptrdiff_t stride) {
    asm("vst1.8 {%P2}, [%0], %3"
        : "+r"(dst), "=m"(*reinterpret_cast<uint8_t(*)[8]>(dst))
        : "w"(row), "r"(stride));
}
inline void StoreRow(uint8_t*& dst, uint8x16_t row, ptrdiff_t stride) {
    asm("vst1.8 {%e2, %f2}, [%0], %3"
        : "+r"(dst), "=m"(*reinterpret_cast<uint8_t(*)[16]>(dst))
        : "w"(row), "r"(stride));
}
#endif

// The two row widths: eight samples in a d register, sixteen in a q
// register, with the pair sums of the diagonal phase in one or two q
// registers.
struct Narrow {
    using Row = uint8x8_t;
    using Sums = uint16x8_t;
    static Row Load(const uint8_t* s) { return vld1_u8(s); }
    static Row Average(Row a, Row b) { return vrhadd_u8(a, b); }
    static Sums PairSums(Row a, Row b) { return vaddl_u8(a, b); }
    static Row Quarter(Sums above, Sums below) { return vrshrn_n_u16(vaddq_u16(above, below), 2); }
};

struct Wide {
    using Row = uint8x16_t;
    using Sums = uint16x8x2_t;
    static Row Load(const uint8_t* s) { return vld1q_u8(s); }
    static Row Average(Row a, Row b) { return vrhaddq_u8(a, b); }
    static Sums PairSums(Row a, Row b) {
        return {
            {vaddl_u8(vget_low_u8(a), vget_low_u8(b)), vaddl_u8(vget_high_u8(a), vget_high_u8(b))}};
    }
    static Row Quarter(Sums above, Sums below) {
        return RoundPair(vaddq_u16(above.val[0], below.val[0]),
                         vaddq_u16(above.val[1], below.val[1]));
    }
};

// A source walked row by row, at its column and the next.
template <typename Width>
class Rows {
public:
    using Row = typename Width::Row;
    Rows(const uint8_t* src, ptrdiff_t stride) : s_(src), r_(src + 1), stride_(stride) {}
    Row Here() const { return Width::Load(s_); }
    Row Right() const { return Width::Load(r_); }
    void Step() {
        s_ += stride_;
        r_ += stride_;
    }

private:
    const uint8_t* s_;
    const uint8_t* r_;
    ptrdiff_t stride_;
};

// Each prediction hands out the block's rows in order, at the width of its
// rows. The vertical and diagonal phases keep the row below (or its pair
// sums) for the next row, so every source row is loaded once.
template <typename Width>
class PlainCopy {
public:
    PlainCopy(const uint8_t* src, ptrdiff_t stride) : rows_(src, stride) {}
    typename Width::Row Next() {
        const auto row = rows_.Here();
        rows_.Step();
        return row;
    }

private:
    Rows<Width> rows_;
};

template <typename Width>
class Horizontal {
public:
    Horizontal(const uint8_t* src, ptrdiff_t stride) : rows_(src, stride) {}
    typename Width::Row Next() {
        const auto row = Width::Average(rows_.Here(), rows_.Right());
        rows_.Step();
        return row;
    }

private:
    Rows<Width> rows_;
};

template <typename Width>
class Vertical {
public:
    Vertical(const uint8_t* src, ptrdiff_t stride) : rows_(src, stride), above_(rows_.Here()) {
        rows_.Step();
    }
    typename Width::Row Next() {
        const auto below = rows_.Here();
        const auto row = Width::Average(above_, below);
        above_ = below;
        rows_.Step();
        return row;
    }

private:
    Rows<Width> rows_;
    typename Width::Row above_;
};

template <typename Width>
class Diagonal {
public:
    Diagonal(const uint8_t* src, ptrdiff_t stride)
        : rows_(src, stride), above_(Width::PairSums(rows_.Here(), rows_.Right())) {
        rows_.Step();
    }
    typename Width::Row Next() {
        const auto below = Width::PairSums(rows_.Here(), rows_.Right());
        const auto row = Width::Quarter(above_, below);
        above_ = below;
        rows_.Step();
        return row;
    }

private:
    Rows<Width> rows_;
    typename Width::Sums above_;
};

template <typename Prediction>
void Predict(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        StoreRow(dst, prediction.Next(), stride);
    }
}

template <typename Prediction>
void PredictAndAdd(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   ptrdiff_t residual_stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        StoreRow(dst, AddResidual(prediction.Next(), vld1q_s16(residual)), stride);
        residual += residual_stride;
    }
}

template <typename Prediction>
void Predict16(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Prediction prediction(src, stride);
    for (int r = 0; r < 2 * kBlockSize; ++r) {
        StoreRow(dst, prediction.Next(), stride);
    }
}

// Eight rows of a 16x16 prediction, with the residual added to the left
// and right halves as told.
template <bool kLeft, bool kRight, typename Prediction>
inline void AddHalf(Prediction& prediction, const int16_t* residual, uint8_t* dst,
                    ptrdiff_t stride) {
    for (int r = 0; r < kBlockSize; ++r) {
        const uint8x16_t row = prediction.Next();
        const int16x8x2_t residual_row = LoadResidualRow(residual);
        const int16x8_t left = residual_row.val[0];
        const int16x8_t right = residual_row.val[1];
        if (kLeft && kRight) {
            StoreRow(dst,
                     SaturatePair(vaddw_u8(vreinterpretq_u16_s16(left), vget_low_u8(row)),
                                  vaddw_u8(vreinterpretq_u16_s16(right), vget_high_u8(row))),
                     stride);
        } else if (kLeft) {
            StoreRow(dst, vcombine_u8(AddResidual(vget_low_u8(row), left), vget_high_u8(row)),
                     stride);
        } else if (kRight) {
            StoreRow(dst, vcombine_u8(vget_low_u8(row), AddResidual(vget_high_u8(row), right)),
                     stride);
        } else {
            StoreRow(dst, row, stride);
        }
    }
}

// `coded` holds the half's left quarter in bit 1 and its right one in bit 0.
template <typename Prediction>
inline void AddHalf(Prediction& prediction, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                    unsigned coded) {
    switch (coded) {
    case 0:
        AddHalf<false, false>(prediction, residual, dst, stride);
        break;
    case 1:
        AddHalf<false, true>(prediction, residual, dst, stride);
        break;
    case 2:
        AddHalf<true, false>(prediction, residual, dst, stride);
        break;
    default:
        AddHalf<true, true>(prediction, residual, dst, stride);
        break;
    }
}

// The 16x16 prediction in rows of 16, top half then bottom half, each row
// with the residual of its coded quarters.
template <typename Prediction>
void PredictAndAdd16(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                     unsigned coded) {
    Prediction prediction(src, stride);
    AddHalf(prediction, residual, dst, stride, (coded >> 2) & 3);
    AddHalf(prediction, residual + kBlockSize * kLumaResidualStride, dst + kBlockSize * stride,
            stride, coded & 3);
}

// The chroma pairs run both blocks' predictions side by side.
template <typename Prediction>
void PredictPair(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_u, uint8_t* dst_v,
                 ptrdiff_t stride) {
    Prediction u(src_u, stride);
    Prediction v(src_v, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        StoreRow(dst_u, u.Next(), stride);
        StoreRow(dst_v, v.Next(), stride);
    }
}

template <typename Prediction>
void PredictAndAddPair(const uint8_t* src_u, const uint8_t* src_v, const int16_t* residual_u,
                       const int16_t* residual_v, uint8_t* dst_u, uint8_t* dst_v,
                       ptrdiff_t stride) {
    Prediction u(src_u, stride);
    Prediction v(src_v, stride);
    for (int r = 0; r < kBlockSize; ++r) {
        StoreRow(dst_u, AddResidual(u.Next(), vld1q_s16(residual_u)), stride);
        StoreRow(dst_v, AddResidual(v.Next(), vld1q_s16(residual_v)), stride);
        residual_u += kChromaResidualStride;
        residual_v += kChromaResidualStride;
    }
}

}  // namespace

void McAdd16Neon(McAdd16Fn add16[2][2]) {
    add16[0][0] = PredictAndAdd16<PlainCopy<Wide>>;
    add16[0][1] = PredictAndAdd16<Horizontal<Wide>>;
    add16[1][0] = PredictAndAdd16<Vertical<Wide>>;
    add16[1][1] = PredictAndAdd16<Diagonal<Wide>>;
}

void McHorizontal16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict16<Horizontal<Wide>>(src, dst, stride);
}
void McVertical16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict16<Vertical<Wide>>(src, dst, stride);
}
void McDiagonal16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict16<Diagonal<Wide>>(src, dst, stride);
}

void McCopyNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<PlainCopy<Narrow>>(src, dst, stride);
}
void McHorizontalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<Horizontal<Narrow>>(src, dst, stride);
}
void McVerticalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<Vertical<Narrow>>(src, dst, stride);
}
void McDiagonalNeon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<Diagonal<Narrow>>(src, dst, stride);
}

void McCopyAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                   ptrdiff_t residual_stride) {
    PredictAndAdd<PlainCopy<Narrow>>(src, residual, dst, stride, residual_stride);
}
void McHorizontalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst,
                         ptrdiff_t stride, ptrdiff_t residual_stride) {
    PredictAndAdd<Horizontal<Narrow>>(src, residual, dst, stride, residual_stride);
}
void McVerticalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                       ptrdiff_t residual_stride) {
    PredictAndAdd<Vertical<Narrow>>(src, residual, dst, stride, residual_stride);
}
void McDiagonalAddNeon(const uint8_t* src, const int16_t* residual, uint8_t* dst, ptrdiff_t stride,
                       ptrdiff_t residual_stride) {
    PredictAndAdd<Diagonal<Narrow>>(src, residual, dst, stride, residual_stride);
}

void McChromaPutNeon(McPutPairFn put[2][2]) {
    put[0][0] = PredictPair<PlainCopy<Narrow>>;
    put[0][1] = PredictPair<Horizontal<Narrow>>;
    put[1][0] = PredictPair<Vertical<Narrow>>;
    put[1][1] = PredictPair<Diagonal<Narrow>>;
}
void McChromaAddNeon(McAddPairFn add[2][2]) {
    add[0][0] = PredictAndAddPair<PlainCopy<Narrow>>;
    add[0][1] = PredictAndAddPair<Horizontal<Narrow>>;
    add[1][0] = PredictAndAddPair<Vertical<Narrow>>;
    add[1][1] = PredictAndAddPair<Diagonal<Narrow>>;
}

void McCopy16Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict16<PlainCopy<Wide>>(src, dst, stride);
}
void McCopy8Neon(const uint8_t* src, uint8_t* dst, ptrdiff_t stride) {
    Predict<PlainCopy<Narrow>>(src, dst, stride);
}

// Each side is one load that repeats the edge sample in every lane and one
// store.
void McFillSides16Neon(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    for (ptrdiff_t y = 0; y < height; ++y, origin += stride) {
        vst1q_u8(origin - 16, vld1q_dup_u8(origin));
        vst1q_u8(origin + width, vld1q_dup_u8(origin + width - 1));
    }
}
void McFillSides8Neon(uint8_t* origin, ptrdiff_t width, ptrdiff_t height, ptrdiff_t stride) {
    for (ptrdiff_t y = 0; y < height; ++y, origin += stride) {
        vst1_u8(origin - 8, vld1_dup_u8(origin));
        vst1_u8(origin + width, vld1_dup_u8(origin + width - 1));
    }
}
