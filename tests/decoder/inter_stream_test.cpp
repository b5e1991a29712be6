// Whole streams of intra, inter and disposable pictures, built field by field
// and checked against a model written here: every block is predicted from the
// reference with bilinear half-sample interpolation at coordinates clamped to
// the picture (which is what the replicated border amounts to), plus a
// DC-only residual, saturated to a sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder/CodeTables.h"
#include "decoder/DecodeInstance.h"
#include "decoder/H263Decoder.h"
#include "tests/support/BitWriter.h"
#include "tests/support/BlockModel.h"
#include "tests/support/DecoderFixture.h"
#include "tests/support/PredictionModel.h"
#include "tests/support/Xorshift32.h"

namespace {

// 64 x 40 pads to 64 x 48: four macroblocks per row, three rows.
constexpr int kWidth = 64;
constexpr int kHeight = 40;
constexpr int kPaddedWidth = 64;
constexpr int kPaddedHeight = 48;
constexpr int kCols = kPaddedWidth / 16;
constexpr int kRows = kPaddedHeight / 16;
constexpr int kMbCount = kCols * kRows;

struct Vec {
    int x;
    int y;
};

using Rng = Xorshift32;

// ---------------------------------------------------------------------------
// Model pictures

struct Plane {
    Plane(int w_, int h_) : w(w_), h(h_), s(static_cast<size_t>(w_ * h_)) {}
    uint8_t& operator()(int x, int y) { return s[static_cast<size_t>(y * w + x)]; }
    uint8_t operator()(int x, int y) const { return s[static_cast<size_t>(y * w + x)]; }
    // Sample at any position: coordinates outside take the nearest edge.
    int At(int x, int y) const {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        return (*this)(x, y);
    }
    int w;
    int h;
    std::vector<uint8_t> s;
};

struct Picture {
    Picture()
        : p{Plane(kPaddedWidth, kPaddedHeight), Plane(kPaddedWidth / 2, kPaddedHeight / 2),
            Plane(kPaddedWidth / 2, kPaddedHeight / 2)} {}
    Plane p[3];
};

// Sample at half-sample position (hx, hy): the mean of the one, two or four
// whole samples around it, rounded half up.
int HalfSample(const Plane& ref, int hx, int hy) {
    return model::HalfSamplePrediction(
        hx & 1, hy & 1, [&](int dx, int dy) { return ref.At((hx >> 1) + dx, (hy >> 1) + dy); });
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Residual of a block whose only coefficient is the DC (reconstructed as in
// tests/support/BlockModel.h): the same value everywhere, dc / 8 rounded.
int DcResidual(int level, int q) { return FloorDiv(model::Reconstruct(level, q) * 4 + 16, 32); }

int Saturate(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void PredictBlock(const Plane& ref, int bx, int by, Vec v, int residual, Plane& out) {
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) {
            const int p = HalfSample(ref, 2 * (bx + j) + v.x, 2 * (by + r) + v.y);
            out(bx + j, by + r) = static_cast<uint8_t>(Saturate(p + residual));
        }
}

void FillBlock(Plane& out, int bx, int by, int value) {
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j)
            out(bx + j, by + r) = static_cast<uint8_t>(value);
}

// ---------------------------------------------------------------------------
// Frames described macroblock by macroblock

enum class Kind { kSkipped, kInter, kInterQ, kInter4V, kIntra, kIntraQ };

struct Mb {
    Kind kind = Kind::kSkipped;
    int stuffing = 0;  // stuffing codes (each after a COD of 0) before the macroblock
    Vec mv[4] = {};    // one-vector types use mv[0]
    int dquant = 0;    // DQUANT field of the Q types
    int level[6] = {}; // inter types: DC level of luma 1..4, U, V; 0 leaves the block uncoded
    int dc[6] = {};    // intra types: INTRADC of each block
    int cbpy = 0;      // intra types: luma blocks carrying coefficients (bit 3: block 1)
    int cbpc = 0;      // intra types: bit 1 U, bit 0 V carrying coefficients
    bool drop_cbpy = false;  // intra types: leave the CBPY code out (the lookup then fails)
};

struct Frame {
    int type = 1;
    int quant = 8;
    int version = 0;
    std::vector<Mb> mbs;
};

bool IsIntra(Kind k) { return k == Kind::kIntra || k == Kind::kIntraQ; }
bool IsQ(Kind k) { return k == Kind::kInterQ || k == Kind::kIntraQ; }
int TypeOf(Kind k) { return static_cast<int>(k) - 1; }

int ApplyDquant(int q, int field) {
    static const int kDelta[4] = {-1, -2, 1, 2};
    q += kDelta[field];
    return q < 1 ? 1 : (q > 31 ? 31 : q);
}

// Vectors of the 8x8 luma blocks of one picture, for prediction. A one-vector
// macroblock counts with its vector on all four blocks; skipped and intra
// macroblocks count as zero.
class VectorField {
public:
    VectorField() : v_(static_cast<size_t>(4 * kMbCount), Vec{0, 0}) {}
    void Set(int bx, int by, Vec v) { v_[static_cast<size_t>(by * 2 * kCols + bx)] = v; }
    // Predictor of luma block k (0 top-left .. 3 bottom-right) of macroblock
    // (col, row); a one-vector macroblock is predicted as its block 0.
    Vec Predict(int col, int row, int k) const {
        // Candidates left, above and above right; for the bottom-right block
        // the above right is not decoded yet, so above left and above serve.
        static const int kOffsets[4][3][2] = {
            {{-1, 0}, {0, -1}, {2, -1}},
            {{-1, 0}, {0, -1}, {1, -1}},
            {{-1, 0}, {0, -1}, {1, -1}},
            {{-1, 0}, {-1, -1}, {0, -1}},
        };
        const int bx = 2 * col + (k & 1);
        const int by = 2 * row + (k >> 1);
        Vec c[3];
        bool inside[3];
        for (int i = 0; i < 3; ++i) {
            const int x = bx + kOffsets[k][i][0];
            const int y = by + kOffsets[k][i][1];
            inside[i] = x >= 0 && y >= 0 && x < 2 * kCols;
            c[i] = inside[i] ? v_[static_cast<size_t>(y * 2 * kCols + x)] : Vec{0, 0};
        }
        if (!inside[1] && !inside[2])
            return c[0];
        return {Median(c[0].x, c[1].x, c[2].x), Median(c[0].y, c[1].y, c[2].y)};
    }

private:
    static int Median(int a, int b, int c) {
        if ((a <= b && b <= c) || (c <= b && b <= a))
            return b;
        if ((b <= a && a <= c) || (c <= a && a <= b))
            return a;
        return c;
    }
    std::vector<Vec> v_;
};

int WrapDifference(int d) { return d > 31 ? d - 64 : (d < -32 ? d + 64 : d); }

// ---------------------------------------------------------------------------
// Stream builder

void PutHeader(BitWriter& w, const Frame& f, int width = kWidth, int height = kHeight) {
    w.Put(1, 17).Put(static_cast<uint32_t>(f.version), 5).Put(0, 8);
    w.Put(0, 3).Put(static_cast<uint32_t>(width), 8).Put(static_cast<uint32_t>(height), 8);
    w.Put(static_cast<uint32_t>(f.type), 2).Put(0, 1).Put(static_cast<uint32_t>(f.quant), 5);
    w.Put(0, 1);
}

// The event LAST 1, RUN 0 with `level`, through the escape of `version`.
void PutEscape(BitWriter& w, int level, int version) {
    w.PutCode(runlen_vlc, kTcoefEscape);
    const auto bits = static_cast<uint32_t>(level);
    if (version == 0) {
        w.Put(1, 1).Put(0, 6).Put(bits & 0xff, 8);
    } else if (level >= -64 && level <= 63) {
        w.Put(0, 1).Put(1, 1).Put(0, 6).Put(bits & 0x7f, 7);
    } else {
        w.Put(1, 1).Put(1, 1).Put(0, 6).Put(bits & 0x7ff, 11);
    }
}

// A residual block with only a DC coefficient: one event LAST 1, RUN 0.
void PutDcResidual(BitWriter& w, int level, int version) {
    const int m = std::abs(level);
    if (m <= 3) {
        w.PutCode(runlen_vlc, 57 + m).PutBit(level < 0 ? 1 : 0);  // 58..60: LAST 1 RUN 0
    } else {
        PutEscape(w, level, version);
    }
}

bool IntraBlockCoded(const Mb& m, int b) {
    return b < 4 ? (m.cbpy & (8 >> b)) != 0 : (m.cbpc & (b == 4 ? 2 : 1)) != 0;
}

// Six intra blocks; a coded one carries a single event of level 0, so that its
// samples stay the INTRADC value while its bits are read.
void PutIntraBlocks(BitWriter& w, const Mb& m, int version) {
    for (int b = 0; b < 6; ++b) {
        w.Put(static_cast<uint32_t>(m.dc[b]), 8);
        if (IntraBlockCoded(m, b))
            PutEscape(w, 0, version);
    }
}

void PutIntraPictureMb(BitWriter& w, const Mb& m, int version) {
    for (int s = 0; s < m.stuffing; ++s)
        w.PutCode(mcbpc_intra, kMcbpcIntraStuffing);
    w.PutCode(mcbpc_intra, (m.kind == Kind::kIntraQ ? 4 : 0) | m.cbpc);
    if (!m.drop_cbpy)
        w.PutCode(cbpy_vlc, m.cbpy);
    if (m.kind == Kind::kIntraQ)
        w.Put(static_cast<uint32_t>(m.dquant), 2);
    PutIntraBlocks(w, m, version);
}

void PutVector(BitWriter& w, Vec v, Vec pred) {
    w.PutCode(mvd_vlc, WrapDifference(v.x - pred.x));
    w.PutCode(mvd_vlc, WrapDifference(v.y - pred.y));
}

void PutInterPictureMb(BitWriter& w, const Mb& m, int col, int row, int version,
                       VectorField& field) {
    for (int s = 0; s < m.stuffing; ++s)
        w.Put(0, 1).PutCode(mcbpc_inter, kMcbpcInterStuffing);
    if (m.kind == Kind::kSkipped) {
        w.Put(1, 1);
        return;
    }
    w.Put(0, 1);
    if (IsIntra(m.kind)) {
        w.PutCode(mcbpc_inter, TypeOf(m.kind) << 2 | m.cbpc);
        if (!m.drop_cbpy)
            w.PutCode(cbpy_vlc, m.cbpy);
        if (IsQ(m.kind))
            w.Put(static_cast<uint32_t>(m.dquant), 2);
        PutIntraBlocks(w, m, version);
        return;
    }
    int luma = 0;
    for (int b = 0; b < 4; ++b)
        luma |= m.level[b] != 0 ? 8 >> b : 0;
    const int cbpc = (m.level[4] != 0 ? 2 : 0) | (m.level[5] != 0 ? 1 : 0);
    w.PutCode(mcbpc_inter, TypeOf(m.kind) << 2 | cbpc);
    w.PutCode(cbpy_vlc, ~luma & 15);  // inter macroblocks send the inverse
    if (IsQ(m.kind))
        w.Put(static_cast<uint32_t>(m.dquant), 2);
    if (m.kind == Kind::kInter4V) {
        for (int k = 0; k < 4; ++k) {
            PutVector(w, m.mv[k], field.Predict(col, row, k));
            field.Set(2 * col + (k & 1), 2 * row + (k >> 1), m.mv[k]);
        }
    } else {
        PutVector(w, m.mv[0], field.Predict(col, row, 0));
        for (int k = 0; k < 4; ++k)
            field.Set(2 * col + (k & 1), 2 * row + (k >> 1), m.mv[0]);
    }
    for (int b = 0; b < 6; ++b)
        if (m.level[b] != 0)
            PutDcResidual(w, m.level[b], version);
}

std::vector<uint8_t> Build(const Frame& f) {
    BitWriter w;
    PutHeader(w, f);
    VectorField field;
    for (int i = 0; i < static_cast<int>(f.mbs.size()); ++i) {
        if (f.type == 0)
            PutIntraPictureMb(w, f.mbs[static_cast<size_t>(i)], f.version);
        else
            PutInterPictureMb(w, f.mbs[static_cast<size_t>(i)], i % kCols, i / kCols, f.version,
                              field);
    }
    return w.Take();
}

// ---------------------------------------------------------------------------
// Expected pictures

void CopyBlock(const Plane& ref, int bx, int by, int size, Plane& out) {
    for (int r = 0; r < size; ++r)
        for (int j = 0; j < size; ++j)
            out(bx + j, by + r) = ref(bx + j, by + r);
}

Picture Expect(const Picture& ref, const Frame& f) {
    Picture out;
    int q = f.quant;
    for (int i = 0; i < kMbCount; ++i) {
        const Mb& m = f.mbs[static_cast<size_t>(i)];
        const int x = 16 * (i % kCols);
        const int y = 16 * (i / kCols);
        if (IsQ(m.kind))
            q = ApplyDquant(q, m.dquant);
        if (m.kind == Kind::kSkipped) {
            CopyBlock(ref.p[0], x, y, 16, out.p[0]);
            CopyBlock(ref.p[1], x / 2, y / 2, 8, out.p[1]);
            CopyBlock(ref.p[2], x / 2, y / 2, 8, out.p[2]);
            continue;
        }
        if (IsIntra(m.kind)) {
            for (int b = 0; b < 6; ++b) {
                const int value = m.dc[b] == 255 ? 128 : m.dc[b];
                if (b < 4)
                    FillBlock(out.p[0], x + 8 * (b & 1), y + 8 * (b >> 1), value);
                else
                    FillBlock(out.p[b - 3], x / 2, y / 2, value);
            }
            continue;
        }
        const bool four = m.kind == Kind::kInter4V;
        Vec sum{0, 0};
        for (int b = 0; b < 4; ++b) {
            const Vec v = four ? m.mv[b] : m.mv[0];
            sum.x += v.x;
            sum.y += v.y;
            PredictBlock(ref.p[0], x + 8 * (b & 1), y + 8 * (b >> 1), v,
                         m.level[b] != 0 ? DcResidual(m.level[b], q) : 0, out.p[0]);
        }
        const Vec cv = four ? Vec{model::ChromaOfSum(sum.x), model::ChromaOfSum(sum.y)}
                            : Vec{model::ChromaOfLuma(m.mv[0].x), model::ChromaOfLuma(m.mv[0].y)};
        for (int c = 1; c < 3; ++c)
            PredictBlock(ref.p[c], x / 2, y / 2, cv,
                         m.level[3 + c] != 0 ? DcResidual(m.level[3 + c], q) : 0, out.p[c]);
    }
    return out;
}

Picture ExpectIntra(const Frame& f) { return Expect(Picture(), f); }

// Quantiser recorded for each macroblock; skipped ones keep `unwritten`.
std::vector<int> ExpectQuants(const Frame& f, int unwritten) {
    std::vector<int> quants;
    int q = f.quant;
    for (const Mb& m : f.mbs) {
        if (IsQ(m.kind))
            q = ApplyDquant(q, m.dquant);
        quants.push_back(m.kind == Kind::kSkipped ? unwritten : q);
    }
    return quants;
}

::testing::AssertionResult Same(const Picture& got, const Picture& want) {
    static const char* const kNames[3] = {"Y", "U", "V"};
    int mismatches = 0;
    std::string first;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < got.p[c].h; ++y)
            for (int x = 0; x < got.p[c].w; ++x)
                if (got.p[c](x, y) != want.p[c](x, y) && mismatches++ == 0)
                    first = std::string(kNames[c]) + " (" + std::to_string(x) + ", " +
                            std::to_string(y) + "): " + std::to_string(got.p[c](x, y)) +
                            " instead of " + std::to_string(want.p[c](x, y));
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " samples differ, first " << first;
}

// ---------------------------------------------------------------------------
// Frames

Mb Skipped(int stuffing = 0) {
    Mb m;
    m.stuffing = stuffing;
    return m;
}

Mb Inter(Kind kind, std::vector<Vec> mv, std::vector<int> level, int dquant = 0,
         int stuffing = 0) {
    Mb m;
    m.kind = kind;
    for (size_t k = 0; k < mv.size(); ++k)
        m.mv[k] = mv[k];
    for (size_t b = 0; b < level.size(); ++b)
        m.level[b] = level[b];
    m.dquant = dquant;
    m.stuffing = stuffing;
    return m;
}

Mb Intra(Kind kind, std::vector<int> dc, int cbpy, int cbpc, int dquant = 0) {
    Mb m;
    m.kind = kind;
    for (size_t b = 0; b < dc.size(); ++b)
        m.dc[b] = dc[b];
    m.cbpy = cbpy;
    m.cbpc = cbpc;
    m.dquant = dquant;
    return m;
}

Mb RandomIntra(Rng& rng, Kind kind) {
    Mb m;
    m.kind = kind;
    for (int& dc : m.dc)
        dc = rng.Chance(10) ? 255 : rng.Range(0, 255);
    m.cbpy = rng.Range(0, 15);
    m.cbpc = rng.Range(0, 3);
    m.dquant = rng.Range(0, 3);
    return m;
}

Frame RandomIntraFrame(Rng& rng) {
    Frame f;
    f.type = 0;
    f.quant = rng.Range(1, 31);
    for (int i = 0; i < kMbCount; ++i) {
        Mb m = RandomIntra(rng, rng.Chance(30) ? Kind::kIntraQ : Kind::kIntra);
        m.stuffing = rng.Chance(20) ? rng.Range(1, 2) : 0;
        f.mbs.push_back(m);
    }
    return f;
}

int RandomLevel(Rng& rng, int version) {
    if (rng.Chance(40))
        return 0;
    const int sign = rng.Chance(50) ? -1 : 1;
    if (rng.Chance(60))
        return sign * rng.Range(1, 3);
    return sign * rng.Range(4, version == 0 ? 127 : 1023);
}

Frame RandomInterFrame(Rng& rng, int type, int version, int quant) {
    Frame f;
    f.type = type;
    f.version = version;
    f.quant = quant;
    static const Kind kKinds[] = {Kind::kSkipped, Kind::kInter,  Kind::kInter,
                                  Kind::kInterQ,  Kind::kInter4V, Kind::kInter4V,
                                  Kind::kIntra,   Kind::kIntraQ};
    for (int i = 0; i < kMbCount; ++i) {
        const Kind kind = kKinds[rng.Range(0, 7)];
        Mb m;
        if (IsIntra(kind)) {
            m = RandomIntra(rng, kind);
        } else {
            m.kind = kind;
            for (Vec& v : m.mv)
                v = {rng.Range(-32, 31), rng.Range(-32, 31)};
            for (int& level : m.level)
                level = RandomLevel(rng, version);
            m.dquant = rng.Range(0, 3);
        }
        m.stuffing = rng.Chance(15) ? rng.Range(1, 3) : 0;
        f.mbs.push_back(m);
    }
    return f;
}

// Every kind of macroblock, with vectors reaching out of every edge of the
// picture, half-sample phases, residuals that saturate, and stuffing.
Frame KindsFrame() {
    Frame f;
    f.quant = 8;
    f.mbs = {
        Skipped(1),
        Inter(Kind::kInter, {{3, -5}}, {2, 0, 0, -1, 0, 3}),
        Inter(Kind::kInter4V, {{-7, 2}, {4, 4}, {1, -9}, {-32, 31}}, {0, 5, 0, 0, -2, 0}),
        Inter(Kind::kInterQ, {{31, -32}}, {0, 0, -40, 1, 0, 0}, 3, 2),
        Intra(Kind::kIntra, {10, 255, 0, 200, 77, 128}, 0xa, 2),
        Inter(Kind::kInter4V, {{2, 3}, {-3, -2}, {0, 1}, {5, 0}}, {1, -1, 0, 0, 0, 0}),
        Inter(Kind::kInter, {{-1, 0}}, {}),
        Intra(Kind::kIntraQ, {1, 2, 254, 4, 5, 6}, 0x5, 1, 0),
        Inter(Kind::kInter, {{-32, 31}}, {-3, 0, 0, 0, 0, 0}, 0, 1),
        Skipped(),
        Inter(Kind::kInter4V, {{31, 31}, {-32, -32}, {13, -14}, {6, 6}}, {0, 0, 0, 0, 9, -9}),
        Inter(Kind::kInterQ, {{0, 0}}, {100, -100, 30, 0, 0, 0}, 1),
    };
    return f;
}

Frame AllSkipped() {
    Frame f;
    f.mbs.assign(kMbCount, Skipped());
    return f;
}

// ---------------------------------------------------------------------------

class InterStreamTest : public DecoderFixture<kWidth, kHeight> {
protected:
    void TearDown() override {
        DecoderFixture::TearDown();
        EXPECT_EQ(alloc_.live_blocks(), 0u);
    }

    int Decode(const std::vector<uint8_t>& bytes, unsigned char*** planes) {
        data_ = bytes;
        int luma_stride = 0;
        int chroma_stride = 0;
        const int r = H263DecompressFrame(handle_, data_.data(), static_cast<int>(data_.size()),
                                          planes, &luma_stride, &chroma_stride);
        if (r == 0) {
            EXPECT_EQ(luma_stride, kPaddedWidth + 32);
            EXPECT_EQ(chroma_stride, kPaddedWidth / 2 + 32);
        }
        return r;
    }
    int Stride(int c) const { return c == 0 ? dec_->luma_stride : dec_->chroma_stride; }

    Picture Read(unsigned char** planes) const {
        Picture pic;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < pic.p[c].h; ++y)
                for (int x = 0; x < pic.p[c].w; ++x)
                    pic.p[c](x, y) = planes[c][y * Stride(c) + x];
        return pic;
    }
    void Write(unsigned char** planes, const Picture& pic) {
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < pic.p[c].h; ++y)
                for (int x = 0; x < pic.p[c].w; ++x)
                    planes[c][y * Stride(c) + x] = pic.p[c](x, y);
    }

    // Decodes an intra picture, checks it, and then replaces its samples by
    // noise, so that no error of prediction can hide in a flat area: the
    // planes handed out are the decoder's own buffer, the reference of the
    // next picture (after an intra picture no macroblock counts as the same
    // in both buffers, so writing there is sound). Returns the new reference
    // and its planes.
    Picture StartWithNoise(uint32_t seed, unsigned char*** planes) {
        Rng rng(seed);
        const Frame intra = RandomIntraFrame(rng);
        if (Decode(Build(intra), planes) != 0) {
            ADD_FAILURE() << "intra picture refused";
            *planes = dec_->planes[1 - dec_->cur_buffer];
        }
        EXPECT_TRUE(Same(Read(*planes), ExpectIntra(intra)));
        Picture noise;
        for (auto& plane : noise.p)
            for (auto& s : plane.s)
                s = static_cast<uint8_t>(rng.Next() >> 24);
        Write(*planes, noise);
        return noise;
    }

    std::vector<uint8_t> data_;
};

TEST_F(InterStreamTest, IntraInterDisposableInter) {
    unsigned char** p0 = nullptr;
    const Picture ref = StartWithNoise(1, &p0);
    ASSERT_NE(p0, nullptr);

    const Frame kinds = KindsFrame();
    for (int i = 0; i < kMbCount; ++i)
        dec_->mb_quant[i] = -1;
    unsigned char** p1 = nullptr;
    ASSERT_EQ(Decode(Build(kinds), &p1), 0);
    const Picture pic1 = Expect(ref, kinds);
    EXPECT_TRUE(Same(Read(p1), pic1));
    EXPECT_NE(p1, p0);
    for (int i = 0; i < kMbCount; ++i) {
        const Kind k = kinds.mbs[static_cast<size_t>(i)].kind;
        EXPECT_EQ(dec_->mb_type[i], k == Kind::kSkipped ? 0 : TypeOf(k)) << i;
        EXPECT_EQ(dec_->mb_quant[i], ExpectQuants(kinds, -1)[static_cast<size_t>(i)]) << i;
    }

    // The disposable picture goes into the intra picture's buffer and leaves
    // the reference alone: the inter picture after it overwrites it and is
    // predicted from the same reference.
    Rng rng(2);
    const Frame disposable = RandomInterFrame(rng, 2, 0, 13);
    unsigned char** p2 = nullptr;
    ASSERT_EQ(Decode(Build(disposable), &p2), 0);
    EXPECT_EQ(p2, p0);
    EXPECT_TRUE(Same(Read(p2), Expect(pic1, disposable)));
    EXPECT_TRUE(Same(Read(p1), pic1));

    const Frame inter = RandomInterFrame(rng, 1, 1, 0);
    unsigned char** p3 = nullptr;
    ASSERT_EQ(Decode(Build(inter), &p3), 0);
    EXPECT_EQ(p3, p2);
    EXPECT_TRUE(Same(Read(p3), Expect(pic1, inter)));
    EXPECT_EQ(dec_->frame_count, 4);
}

TEST_F(InterStreamTest, LongRandomStream) {
    unsigned char** planes = nullptr;
    Picture ref = StartWithNoise(3, &planes);
    Rng rng(4);
    for (int n = 0; n < 24; ++n) {
        const int type = rng.Chance(25) ? 2 : 1;
        const Frame f = RandomInterFrame(rng, type, rng.Range(0, 1), rng.Range(1, 31));
        ASSERT_EQ(Decode(Build(f), &planes), 0) << n;
        const Picture want = Expect(ref, f);
        ASSERT_TRUE(Same(Read(planes), want)) << "picture " << n << " type " << type;
        if (type == 1)
            ref = want;
    }
}

TEST_F(InterStreamTest, AllSkippedPictureEqualsReference) {
    unsigned char** planes = nullptr;
    const Picture ref = StartWithNoise(5, &planes);
    const Frame kinds = KindsFrame();
    ASSERT_EQ(Decode(Build(kinds), &planes), 0);
    const Picture pic1 = Expect(ref, kinds);
    // The kinds picture leaves types and vectors that are not zero.
    ASSERT_EQ(dec_->mb_type[2], kMbInter4V);
    ASSERT_EQ(dec_->mb_vectors[3].vec[0].x, 31);

    ASSERT_EQ(Decode(Build(AllSkipped()), &planes), 0);
    EXPECT_TRUE(Same(Read(planes), pic1));
    for (int i = 0; i < kMbCount; ++i) {
        EXPECT_EQ(dec_->mb_type[i], 0) << i;
        for (const auto& v : dec_->mb_vectors[i].vec) {
            EXPECT_EQ(v.x, 0) << i;
            EXPECT_EQ(v.y, 0) << i;
        }
    }
}

// A picture where most macroblocks are skipped, the others of any kind.
Frame MostlySkipped(Rng& rng, int type) {
    Frame f = RandomInterFrame(rng, type, 0, rng.Range(1, 31));
    for (Mb& m : f.mbs)
        if (rng.Chance(70))
            m = Skipped();
    return f;
}

// A macroblock skipped in consecutive pictures is copied only where the two
// buffers may differ. Whatever comes between (another skip, a disposable,
// intra or empty picture, a damaged picture concealed), both buffers must
// hold what a decoder copying every skipped macroblock would leave: the
// model keeps both, and both are compared after every step.
TEST_F(InterStreamTest, SkippedAgainAfterEveryKindOfPicture) {
    enum Step { kInter, kSkipped, kDisposable, kIntra, kEmpty, kConcealed };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"skipped twice", {kInter, kSkipped, kSkipped, kInter, kSkipped, kSkipped}},
        {"across a disposable picture",
         {kInter, kSkipped, kDisposable, kSkipped, kDisposable, kInter, kSkipped}},
        {"across an intra picture", {kInter, kSkipped, kIntra, kSkipped, kSkipped}},
        {"across an empty picture", {kInter, kSkipped, kEmpty, kInter, kEmpty, kSkipped, kSkipped}},
        {"across a concealed picture",
         {kInter, kSkipped, kConcealed, kSkipped, kSkipped, kInter, kConcealed, kSkipped}},
        {"mixed",
         {kInter, kInter, kDisposable, kInter, kConcealed, kEmpty, kInter, kIntra, kInter, kInter,
          kDisposable, kDisposable, kInter, kInter}},
    };
    for (const Case& c : cases) {
        unsigned char** planes = nullptr;
        Picture model[2];
        model[1 - dec_->cur_buffer] = StartWithNoise(11, &planes);
        model[dec_->cur_buffer] = Read(dec_->planes[dec_->cur_buffer]);
        Rng rng(12);
        for (size_t n = 0; n < c.steps.size(); ++n) {
            const Step step = c.steps[n];
            const int cur = dec_->cur_buffer;
            const Picture& ref = model[1 - cur];
            Frame f;
            switch (step) {
            case kInter:
                f = MostlySkipped(rng, 1);
                break;
            case kSkipped:
                f = AllSkipped();
                break;
            case kDisposable:
                f = MostlySkipped(rng, 2);
                break;
            case kIntra:
                f = RandomIntraFrame(rng);
                break;
            case kEmpty:
                f.type = 3;
                break;
            case kConcealed:
                f = RandomInterFrame(rng, 1, 0, 9);
                break;
            }
            std::vector<uint8_t> bytes = Build(f);
            if (step == kConcealed) {
                bytes.resize(bytes.size() / 2);
                ASSERT_NE(Decode(bytes, &planes), 0) << c.name << ", step " << n;
                int luma_stride = 0;
                int chroma_stride = 0;
                ASSERT_EQ(H263ConcealFrame(handle_, &planes, &luma_stride, &chroma_stride), 0);
                model[cur] = Read(planes);  // concealment itself is tested elsewhere
            } else {
                ASSERT_EQ(Decode(bytes, &planes), 0) << c.name << ", step " << n;
                if (step == kIntra)
                    model[cur] = ExpectIntra(f);
                else if (step != kEmpty)
                    model[cur] = Expect(ref, f);
            }
            ASSERT_EQ(dec_->cur_buffer, step == kDisposable ? cur : 1 - cur);
            for (int b = 0; b < 2; ++b)
                ASSERT_TRUE(Same(Read(dec_->planes[b]), model[b]))
                    << c.name << ", step " << n << ", buffer " << b;
        }
    }
}

TEST_F(InterStreamTest, ExtremeVectorsAtEveryEdge) {
    struct Case {
        const char* name;
        Kind kind;
        std::vector<Vec> mv;
    };
    const std::vector<Case> cases = {
        {"up left", Kind::kInter, {{-32, -32}}},
        {"down right", Kind::kInter, {{31, 31}}},
        {"down left", Kind::kInter, {{-32, 31}}},
        {"up right", Kind::kInter, {{31, -32}}},
        {"four vectors all up left", Kind::kInter4V,
         {{-32, -32}, {-32, -32}, {-32, -32}, {-32, -32}}},
        {"four vectors all down right", Kind::kInter4V, {{31, 31}, {31, 31}, {31, 31}, {31, 31}}},
        {"four vectors spread outwards", Kind::kInter4V,
         {{-32, -32}, {31, -32}, {-32, 31}, {31, 31}}},
    };
    unsigned char** planes = nullptr;
    Picture ref = StartWithNoise(6, &planes);
    for (const auto& c : cases) {
        Frame f;
        f.quant = 5;
        for (int i = 0; i < kMbCount; ++i)
            f.mbs.push_back(Inter(c.kind, c.mv, i % 2 ? std::vector<int>{1, -1, 2, -2, 3, -3}
                                                     : std::vector<int>{}));
        ASSERT_EQ(Decode(Build(f), &planes), 0) << c.name;
        const Picture want = Expect(ref, f);
        EXPECT_TRUE(Same(Read(planes), want)) << c.name;
        ref = want;
    }
}

// The spots are at the far corners of what vectors read: 16 luma samples
// and 8 chroma samples outside the picture.
TEST_F(InterStreamTest, FrameOfAnotherSizeFillsNoBorder) {
    unsigned char** planes = nullptr;
    const Picture ref = StartWithNoise(7, &planes);
    struct Spot {
        int c;
        int x;
        int y;
    };
    const int cw = kPaddedWidth / 2;
    const int ch = kPaddedHeight / 2;
    const std::vector<Spot> spots = {
        {0, -1, -1},    {0, -16, 20},   {0, kPaddedWidth + 15, kPaddedHeight + 15},
        {0, 7, -16},    {1, -8, -8},    {1, cw, ch - 1},
        {2, cw + 7, 0}, {2, 3, ch + 7},
    };
    auto border = [&](const Spot& s) -> unsigned char& {
        return planes[s.c][s.y * Stride(s.c) + s.x];
    };
    auto replicated = [&](const Spot& s) { return ref.p[s.c].At(s.x, s.y); };
    for (const auto& s : spots)
        border(s) = static_cast<unsigned char>(replicated(s) ^ 0xff);

    Frame other = AllSkipped();
    BitWriter w;
    PutHeader(w, other, 200, 150);
    for (int i = 0; i < 13 * 10; ++i)
        w.Put(1, 1);
    unsigned char** unused = nullptr;
    ASSERT_EQ(Decode(w.Take(), &unused), 30);
    for (const auto& s : spots)
        EXPECT_EQ(border(s), replicated(s) ^ 0xff) << s.c << " " << s.x << " " << s.y;

    unsigned char** out = nullptr;
    ASSERT_EQ(Decode(Build(AllSkipped()), &out), 0);
    for (const auto& s : spots)
        EXPECT_EQ(border(s), replicated(s)) << s.c << " " << s.x << " " << s.y;
    EXPECT_TRUE(Same(Read(out), ref));
}

// Length and code of an inter MCBPC code (not stuffing) ending in a 0 bit.
struct Code {
    int length;
    int code;
};
Code McbpcEndingInZero() {
    for (int i = 0; i < mcbpc_inter[0]; ++i)
        if (i != kMcbpcInterStuffing && (mcbpc_inter[3 + 2 * i] & 1) == 0)
            return {mcbpc_inter[2 + 2 * i], mcbpc_inter[3 + 2 * i]};
    return {0, 0};
}

// A stuffing code followed by a failing MCBPC lookup: the walk ends there
// with the reader's error, and no macroblock from that one on is written.
TEST_F(InterStreamTest, FailedMcbpcAfterStuffingEndsTheWalk) {
    enum Tail {
        kCutCode,  // the data end inside an MCBPC code
        kNoCode,   // nine zero bits: no MCBPC code starts so
    };
    struct Case {
        const char* name;
        int skipped_before;  // macroblocks coded as skipped before the stuffing
        bool skip_after_stuffing;
        Tail tail;
        int result;
        int failing_mb;
    };
    const std::vector<Case> cases = {
        {"data end inside the code after stuffing", -1, false, kCutCode, 4, -1},
        {"no code after stuffing", 2, false, kNoCode, 12, 2},
        {"stuffing, skipped, then no code", 6, true, kNoCode, 12, 7},
        {"first macroblock", 0, false, kNoCode, 12, 0},
    };
    const Code cut = McbpcEndingInZero();
    ASSERT_GT(cut.length, 1);
    for (auto c : cases) {
        unsigned char** planes = nullptr;
        const Picture ref = StartWithNoise(8, &planes);
        const int cur = dec_->cur_buffer;
        const int frames = dec_->frame_count;
        unsigned char** target = dec_->planes[cur];
        Picture marked;
        for (auto& plane : marked.p)
            for (auto& s : plane.s)
                s = 0x77;
        Write(target, marked);

        BitWriter w;
        Frame f;
        PutHeader(w, f);
        if (c.tail == kCutCode) {
            // The code without its last bit must end the data on a byte
            // boundary, or padding bits would complete it.
            const int stuffing_length = mcbpc_inter[2 + 2 * kMcbpcInterStuffing];
            const size_t fixed = w.bits() + 1 + static_cast<size_t>(stuffing_length) + 1 +
                                 static_cast<size_t>(cut.length - 1);
            c.skipped_before = static_cast<int>((8 - fixed % 8) % 8);
            c.failing_mb = c.skipped_before;
        }
        for (int i = 0; i < c.skipped_before; ++i)
            w.Put(1, 1);
        w.Put(0, 1).PutCode(mcbpc_inter, kMcbpcInterStuffing);
        if (c.skip_after_stuffing)
            w.Put(1, 1);
        w.Put(0, 1);
        if (c.tail == kCutCode) {
            w.Put(static_cast<uint32_t>(cut.code >> 1), static_cast<unsigned>(cut.length - 1));
            ASSERT_EQ(w.bits() % 8, 0u);
        } else {
            w.Put(0, 16);
        }

        unsigned char** out = nullptr;
        EXPECT_EQ(Decode(w.Take(), &out), c.result) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        EXPECT_EQ(dec_->cur_buffer, cur) << c.name;
        EXPECT_EQ(dec_->frame_count, frames) << c.name;
        Picture want = Expect(ref, AllSkipped());
        for (int i = c.failing_mb; i < kMbCount; ++i) {
            const int x = 16 * (i % kCols);
            const int y = 16 * (i / kCols);
            for (int b = 0; b < 4; ++b)
                FillBlock(want.p[0], x + 8 * (b & 1), y + 8 * (b >> 1), 0x77);
            FillBlock(want.p[1], x / 2, y / 2, 0x77);
            FillBlock(want.p[2], x / 2, y / 2, 0x77);
        }
        EXPECT_TRUE(Same(Read(target), want)) << c.name;
    }
}

// Data that end inside the last macroblock's MCBPC or CBPY code: the code
// ends in a 0 bit, so the zeros read past the end would complete it. The
// lookup must fail with error 4 however the fields are read, and no read
// may move the reader past the end of the data.
TEST_F(InterStreamTest, HeaderCodeCutByTheDataEnd) {
    struct Case {
        const char* name;
        const short* list;
        int skip;  // a symbol not to take (stuffing)
        bool after_mcbpc;
    };
    const Case cases[] = {
        {"inside MCBPC", mcbpc_inter, kMcbpcInterStuffing, false},
        {"inside CBPY", cbpy_vlc, -1, true},
    };
    // A coded INTER macroblock of 6 bits: COD, MCBPC, CBPY of no coded
    // block (15, sent inverted), a zero vector.
    const auto put_still = [](BitWriter& w) {
        w.Put(0, 1).PutCode(mcbpc_inter, 0).PutCode(cbpy_vlc, 15);
        w.PutCode(mvd_vlc, 0).PutCode(mvd_vlc, 0);
    };
    for (const Case& c : cases) {
        Code cut{0, 0};
        for (int i = 0; i < c.list[0] && cut.length == 0; ++i)
            if (c.list[1] + i != c.skip && c.list[2 + 2 * i] > 1 && (c.list[3 + 2 * i] & 1) == 0)
                cut = {c.list[2 + 2 * i], c.list[3 + 2 * i]};
        ASSERT_GT(cut.length, 1) << c.name;
        unsigned char** planes = nullptr;
        StartWithNoise(10, &planes);
        BitWriter w;
        Frame f;
        PutHeader(w, f);
        // Skipped (1 bit) and still (6 bits) macroblocks before the last one,
        // as many still ones as make the cut code end on a byte boundary.
        const size_t tail = 1 + (c.after_mcbpc ? 1 : 0) + static_cast<size_t>(cut.length - 1);
        int still = 0;
        while ((w.bits() + static_cast<size_t>(kMbCount - 1 + 5 * still) + tail) % 8 != 0)
            ++still;
        for (int i = 0; i < kMbCount - 1; ++i)
            if (i < still)
                put_still(w);
            else
                w.Put(1, 1);
        w.Put(0, 1);
        if (c.after_mcbpc)
            w.PutCode(mcbpc_inter, 0);
        w.Put(static_cast<uint32_t>(cut.code >> 1), static_cast<unsigned>(cut.length - 1));
        ASSERT_EQ(w.bits() % 8, 0u) << c.name;
        const uint32_t end = static_cast<uint32_t>(w.bits());
        unsigned char** out = nullptr;
        EXPECT_NE(Decode(w.Take(), &out), 0) << c.name;
        EXPECT_LE(dec_->fifo->bit_pos, end) << c.name;
        EXPECT_EQ(dec_->damaged_mb, kMbCount - 1) << c.name;
    }
}

// The MCBPC holder starts at 0, so a first lookup that fails decodes the
// macroblock as INTER instead of ending the picture with 44.
TEST_F(InterStreamTest, McbpcHolderStartsAtZero) {
    unsigned char** planes = nullptr;
    StartWithNoise(9, &planes);
    BitWriter w;
    Frame f;
    PutHeader(w, f);
    w.Put(0, 1).Put(0, 32).Put(0, 32);
    dec_->mb_type[0] = kMbIntra;
    unsigned char** out = nullptr;
    EXPECT_EQ(Decode(w.Take(), &out), 12);
    EXPECT_EQ(dec_->mb_type[0], kMbInter);
}

// A failed CBPY lookup keeps the holder. The holder starts at 0, and after an
// inter macroblock it holds the inverted value that macroblock used. The
// intra macroblock's first INTRADC begins with five zero bits, which start no
// CBPY code; which of its blocks carry coefficients then depends on the
// holder, and a wrong holder loses the way in the bits that follow.
TEST_F(InterStreamTest, FailedCbpyKeepsTheHolder) {
    struct Case {
        const char* name;
        std::vector<Mb> head;  // macroblocks before the intra one
        int holder;            // CBPY the intra macroblock then uses
    };
    const std::vector<Case> cases = {
        {"first macroblock: holder 0", {}, 0},
        {"after an inter macroblock: its inverted CBPY",
         {Inter(Kind::kInter, {{4, -6}}, {3, 0, -2, 0, 0, 0})}, 0xa},
        {"after a skipped and an inter macroblock",
         {Skipped(), Inter(Kind::kInter4V, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {0, 1, 0, 1, 0, 0}),
          Skipped()},
         0x5},
        {"after an intra macroblock: its CBPY as coded",
         {Intra(Kind::kIntra, {9, 9, 9, 9, 9, 9}, 0x6, 0)}, 0x6},
    };
    for (const auto& c : cases) {
        unsigned char** planes = nullptr;
        const Picture ref = StartWithNoise(10, &planes);
        Frame f;
        f.mbs = c.head;
        Mb intra = Intra(Kind::kIntra, {5, 40, 0, 255, 17, 99}, c.holder, 3);
        intra.drop_cbpy = true;
        f.mbs.push_back(intra);
        while (f.mbs.size() < static_cast<size_t>(kMbCount))
            f.mbs.push_back(Skipped());
        unsigned char** out = nullptr;
        EXPECT_EQ(Decode(Build(f), &out), 12) << c.name;
        EXPECT_TRUE(Same(Read(dec_->planes[dec_->cur_buffer]), Expect(ref, f))) << c.name;
    }
}

// Runs of skipped macroblocks in a picture wide enough that they are copied
// row by row across the run: the runs of every length from one macroblock to
// a whole row, broken by zero-vector inter macroblocks without residual (a
// copy as well), give the reference sample for sample in every plane, and a
// frame whose data ends inside a run reports the first macroblock whose COD
// bit is missing, as one read bit by bit would.
class WideSkippedRunsTest : public DecoderFixture<1920, 32> {
protected:
    static constexpr int kWide = 1920;
    static constexpr int kTall = 32;
    static constexpr int kWideCols = kWide / 16;
    static constexpr int kWideMbs = kWideCols * kTall / 16;

    // The header with the 16-bit size fields (size code 1).
    static void PutWideHeader(BitWriter& w, int type) {
        w.Put(1, 17).Put(0, 5).Put(0, 8);
        w.Put(1, 3).Put(kWide, 16).Put(kTall, 16);
        w.Put(static_cast<uint32_t>(type), 2).Put(0, 1).Put(8, 5);
        w.Put(0, 1);
    }

    int Decode(const std::vector<uint8_t>& bytes, unsigned char*** planes) {
        data_ = bytes;
        int luma_stride = 0;
        int chroma_stride = 0;
        return H263DecompressFrame(handle_, data_.data(), static_cast<int>(data_.size()), planes,
                                   &luma_stride, &chroma_stride);
    }

    // Decodes a flat intra picture and fills its planes, the next picture's
    // reference, with noise; returns a copy of that noise, plane by plane.
    std::vector<std::vector<uint8_t>> NoisyReference() {
        BitWriter w;
        PutWideHeader(w, 0);
        for (int i = 0; i < kWideMbs; ++i) {
            w.PutCode(mcbpc_intra, 0).PutCode(cbpy_vlc, 0);
            for (int b = 0; b < 6; ++b)
                w.Put(128, 8);
        }
        unsigned char** planes = nullptr;
        EXPECT_EQ(Decode(w.Take(), &planes), 0);
        Rng rng(7);
        std::vector<std::vector<uint8_t>> noise(3);
        ForEachSample(planes, [&](int c, int, int, unsigned char& sample) {
            sample = static_cast<uint8_t>(rng.Next() >> 24);
            noise[c].push_back(sample);
        });
        return noise;
    }

    // Calls visit(plane, x, y, sample) for every visible sample of the wide
    // picture, plane by plane, row by row.
    template <typename Visit>
    void ForEachSample(unsigned char** planes, Visit visit) {
        for (int c = 0; c < 3; ++c) {
            const int cw = c == 0 ? kWide : kWide / 2;
            const int ch = c == 0 ? kTall : kTall / 2;
            const int stride = c == 0 ? dec_->luma_stride : dec_->chroma_stride;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x)
                    visit(c, x, y, planes[c][y * stride + x]);
        }
    }

    // The visible samples, plane by plane, in the layout NoisyReference uses.
    std::vector<std::vector<uint8_t>> Samples(unsigned char** planes) {
        std::vector<std::vector<uint8_t>> samples(3);
        ForEachSample(
            planes, [&](int c, int, int, unsigned char& sample) { samples[c].push_back(sample); });
        return samples;
    }

    void ExpectPlanes(unsigned char** planes, const std::vector<std::vector<uint8_t>>& want) {
        // The first sample that differs fails the test.
        bool failed = false;
        ForEachSample(planes, [&](int c, int x, int y, unsigned char& sample) {
            const uint8_t expected =
                want[c][static_cast<size_t>(y * (c == 0 ? kWide : kWide / 2) + x)];
            if (!failed && sample != expected) {
                ADD_FAILURE() << "plane " << c << " at " << x << ", " << y << ": " << int{sample}
                              << ", want " << int{expected};
                failed = true;
            }
        });
    }

    std::vector<uint8_t> data_;
};

TEST_F(WideSkippedRunsTest, RunsOfEveryLengthCopyTheReference) {
    const auto noise = NoisyReference();
    // Row 0: runs of 1, 2, ... skipped macroblocks, each followed by one
    // zero-vector inter macroblock; row 1: one run of the whole row.
    std::vector<bool> skipped;
    for (int run = 1; static_cast<int>(skipped.size()) + run + 1 <= kWideCols; ++run) {
        skipped.insert(skipped.end(), static_cast<size_t>(run), true);
        skipped.push_back(false);
    }
    skipped.resize(kWideCols, true);
    skipped.resize(kWideMbs, true);
    BitWriter w;
    PutWideHeader(w, 1);
    for (const bool skip : skipped) {
        if (skip) {
            w.Put(1, 1);
            continue;
        }
        // COD 0, INTER without chroma, CBPY of no luma block (sent inverted),
        // a vector difference of 0 for each component.
        w.Put(0, 1).PutCode(mcbpc_inter, 0).PutCode(cbpy_vlc, 15);
        w.PutCode(mvd_vlc, 0).PutCode(mvd_vlc, 0);
    }
    for (int i = 0; i < kWideMbs; ++i)
        dec_->mb_type[i] = -1;
    unsigned char** planes = nullptr;
    ASSERT_EQ(Decode(w.Take(), &planes), 0);
    ExpectPlanes(planes, noise);
    for (int i = 0; i < kWideMbs; ++i)
        EXPECT_EQ(dec_->mb_type[i], kMbInter) << i;
}

// Runs over macroblocks the picture before wrote itself (intra ones) and
// ones it copied: the second all-skipped picture copies only the former,
// the third nothing, and all three show the same picture.
TEST_F(WideSkippedRunsTest, RunsOverWrittenAndCopiedMacroblocks) {
    NoisyReference();
    BitWriter w;
    PutWideHeader(w, 1);
    for (int i = 0; i < kWideMbs; ++i) {
        // Skipped, except one macroblock in three and a stretch of row 1:
        // intra (MCBPC 3 << 2, no coded block), its DC values by position.
        if (i % 3 != 1 && (i < kWideCols + 40 || i >= kWideCols + 80)) {
            w.Put(1, 1);
            continue;
        }
        w.Put(0, 1).PutCode(mcbpc_inter, 3 << 2).PutCode(cbpy_vlc, 0);
        for (int b = 0; b < 6; ++b)
            w.Put(static_cast<uint32_t>(1 + (i * 7 + b * 31) % 250), 8);
    }
    unsigned char** planes = nullptr;
    ASSERT_EQ(Decode(w.Take(), &planes), 0);
    const std::vector<std::vector<uint8_t>> first = Samples(planes);
    for (int n = 0; n < 2; ++n) {
        BitWriter skipped;
        PutWideHeader(skipped, 1);
        for (int i = 0; i < kWideMbs; ++i)
            skipped.Put(1, 1);
        ASSERT_EQ(Decode(skipped.Take(), &planes), 0);
        ExpectPlanes(planes, first);
    }
}

TEST_F(WideSkippedRunsTest, DataEndingInARunNamesTheFirstMissingMacroblock) {
    NoisyReference();
    // The 74 header bits and 70 COD bits fill 18 bytes exactly: macroblocks
    // 0 to 69 are skipped and 70 has no COD bit.
    BitWriter w;
    PutWideHeader(w, 1);
    for (int i = 0; i < 70; ++i)
        w.Put(1, 1);
    const std::vector<uint8_t> bytes = w.Take();
    ASSERT_EQ(bytes.size(), 18u);
    unsigned char** planes = nullptr;
    EXPECT_NE(Decode(bytes, &planes), 0);
    EXPECT_EQ(dec_->damaged_mb, 70);
}

}  // namespace
