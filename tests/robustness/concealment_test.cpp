// Concealment of damaged frames through the decompress context: frames of
// the corpus cut short keep exactly the macroblocks decoded before the cut
// (they equal the undamaged decode) and take the reference picture's samples
// in the rest; a frame whose header is lost repeats the previous picture.
// The stream decodes on afterwards. Without the call nothing changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoder/PictureHeader.h"
#include "framework/CFAllocatorImpl.h"
#include "plugin/DecompressDispatch.h"
#include "tests/robustness/StreamCorpus.h"

namespace {

// The visible samples of a picture, plane after plane, and its size.
struct Planes {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> plane[3];

    int PlaneWidth(int p) const { return p == 0 ? width : (width + 1) / 2; }
    int PlaneHeight(int p) const { return p == 0 ? height : (height + 1) / 2; }
    uint8_t At(int p, int x, int y) const {
        return plane[p][static_cast<size_t>(y) * static_cast<size_t>(PlaneWidth(p)) +
                        static_cast<size_t>(x)];
    }
};

Planes Copy(int width, int height, const unsigned char* const* origins, int luma_stride,
            int chroma_stride) {
    Planes out;
    out.width = width;
    out.height = height;
    for (int p = 0; p < 3; ++p) {
        int stride = p == 0 ? luma_stride : chroma_stride;
        for (int y = 0; y < out.PlaneHeight(p); ++y)
            out.plane[p].insert(out.plane[p].end(), origins[p] + y * stride,
                                origins[p] + y * stride + out.PlaneWidth(p));
    }
    return out;
}

Planes Current(void* context) {
    DecompressPicture_t p;
    DecompressGetPicture(context, &p);
    return Copy(p.width, p.height, p.planes, p.strides[0], p.strides[1]);
}

// Whether macroblock `mb` of `a` and `b` has the same visible samples.
bool SameMacroblock(const Planes& a, const Planes& b, int mb) {
    const int per_row = (a.width + 15) / 16;
    for (int p = 0; p < 3; ++p) {
        const int size = p == 0 ? 16 : 8;
        const int x0 = mb % per_row * size;
        const int y0 = mb / per_row * size;
        for (int y = y0; y < y0 + size && y < a.PlaneHeight(p); ++y)
            for (int x = x0; x < x0 + size && x < a.PlaneWidth(p); ++x)
                if (a.At(p, x, y) != b.At(p, x, y))
                    return false;
    }
    return true;
}

class Contexts {
public:
    Contexts() { CFAllocator_CreateComponentSingleton(&allocator_); }
    ~Contexts() {
        for (void* c : open_)
            DecompressClose(c);
        CFAllocator_FreeComponentSingleton(allocator_);
    }
    // A context that has decoded the stream's first `frames` frames.
    void* After(const qvtest::Stream& s, size_t frames) {
        void* c = DecompressOpen(s.width, s.height, allocator_);
        open_.push_back(c);
        for (size_t i = 0; i < frames; ++i) {
            qvtest::Frame f = s.frames[i];
            EXPECT_EQ(DecompressFrame(c, f.data(), static_cast<unsigned>(f.size()), nullptr), 0);
        }
        return c;
    }

private:
    IAllocator* allocator_ = nullptr;
    std::vector<void*> open_;
};

// A decoder's picture buffers are mid-grey from its open, so a picture
// before any other is predicted from mid-grey.
constexpr uint8_t kOpenSample = 128;

// The picture a picture after the stream's first `frames` frames is
// predicted from: the last of them that was not disposable.
Planes ReferenceAfter(const qvtest::Stream& s, size_t frames) {
    Contexts contexts;
    void* c = contexts.After(s, 0);
    Planes reference;
    reference.width = s.width;
    reference.height = s.height;
    for (int p = 0; p < 3; ++p)
        reference.plane[p].assign(static_cast<size_t>(reference.PlaneWidth(p)) *
                                      static_cast<size_t>(reference.PlaneHeight(p)),
                                  kOpenSample);
    for (size_t i = 0; i < frames; ++i) {
        qvtest::Frame f = s.frames[i];
        EXPECT_EQ(DecompressFrame(c, f.data(), static_cast<unsigned>(f.size()), nullptr), 0);
        DecompressPicture_t p;
        DecompressGetPicture(c, &p);
        if (p.type != kPictureDisposable)
            reference = Current(c);
    }
    return reference;
}

// The frames of one picture size from the start of the stream.
size_t SameSizeFrames(const qvtest::Stream& s) {
    size_t n = 0;
    Contexts contexts;
    void* c = contexts.After(s, 0);
    for (const qvtest::Frame& f : s.frames) {
        unsigned width = 0, height = 0;
        if (DecompressGetFrameAttributes(c, const_cast<uint8_t*>(f.data()),
                                         static_cast<unsigned>(f.size()), nullptr, &width,
                                         &height) != 0 ||
            static_cast<int>(width) != s.width || static_cast<int>(height) != s.height)
            break;
        ++n;
    }
    return n;
}

TEST(Concealment, CutFramesKeepTheirIntactMacroblocksAndTakeTheReferenceInTheRest) {
    std::vector<qvtest::Stream> streams = qvtest::LoadIvfStreams();
    ASSERT_FALSE(streams.empty());
    int concealed = 0;
    for (const qvtest::Stream& s : streams) {
        const size_t frames = std::min<size_t>(SameSizeFrames(s), 8);
        for (size_t f = 0; f < frames; ++f) {
            Contexts contexts;
            void* whole = contexts.After(s, f + 1);
            const Planes undamaged = Current(whole);
            void* damaged = contexts.After(s, f);
            const Planes reference = ReferenceAfter(s, f);
            const Planes previous = f > 0 ? Current(damaged) : Planes();
            qvtest::Frame cut(s.frames[f].begin(), s.frames[f].begin() + s.frames[f].size() / 2);
            if (DecompressFrame(damaged, cut.data(), static_cast<unsigned>(cut.size()), nullptr) == 0)
                continue;  // half of a tiny frame can still decode
            int kept = -2;
            ASSERT_EQ(DecompressConcealFrame(damaged, nullptr, &kept), 0) << s.name << " " << f;
            const Planes shown = Current(damaged);
            const int macroblocks = ((s.width + 15) / 16) * ((s.height + 15) / 16);
            if (kept < 0) {  // the cut went through the picture header
                EXPECT_EQ(shown.plane[0], previous.plane[0]) << s.name << " frame " << f;
                continue;
            }
            ASSERT_LT(kept, macroblocks);
            for (int mb = 0; mb < macroblocks; ++mb) {
                const Planes& want = mb < kept ? undamaged : reference;
                EXPECT_TRUE(SameMacroblock(shown, want, mb))
                    << s.name << " frame " << f << " macroblock " << mb << " of " << kept
                    << " kept";
            }
            ++concealed;
            if (f + 1 < s.frames.size() && f + 1 < frames) {
                qvtest::Frame next = s.frames[f + 1];
                EXPECT_EQ(DecompressFrame(damaged, next.data(), static_cast<unsigned>(next.size()),
                                          nullptr),
                          0)
                    << s.name << ": the stream goes on after a concealed frame";
            }
        }
    }
    EXPECT_GT(concealed, 20);
}

// A frame without its start code fails before any macroblock: the previous
// picture stays current and is what concealment shows, and there is nothing
// more of the frame to conceal. Without the call the failure leaves the
// previous picture current just the same, and the next frame decodes alike.
TEST(Concealment, LostHeadersRepeatThePreviousPicture) {
    std::vector<qvtest::Stream> streams = qvtest::LoadIvfStreams();
    for (const qvtest::Stream& s : streams) {
        if (SameSizeFrames(s) < 3)
            continue;
        Contexts contexts;
        void* c = contexts.After(s, 2);
        const Planes before = Current(c);
        qvtest::Frame broken = s.frames[2];
        broken[0] = broken[1] = 0xff;
        EXPECT_NE(DecompressFrame(c, broken.data(), static_cast<unsigned>(broken.size()), nullptr), 0);
        DecompressPicture_t shown_before;
        DecompressGetPicture(c, &shown_before);
        int kept = 0;
        ASSERT_EQ(DecompressConcealFrame(c, nullptr, &kept), 0) << s.name;
        EXPECT_EQ(kept, -1);
        DecompressPicture_t shown_after;
        DecompressGetPicture(c, &shown_after);
        EXPECT_EQ(shown_after.planes[0], shown_before.planes[0]);
        Planes after = Current(c);
        EXPECT_EQ(after.plane[0], before.plane[0]) << s.name;
    }
}

// Right after the open there is no picture that could stand in.
TEST(Concealment, NothingToShowBeforeTheFirstPicture) {
    IAllocator* allocator = nullptr;
    ASSERT_EQ(CFAllocator_CreateComponentSingleton(&allocator), 0);
    void* c = DecompressOpen(64, 48, allocator);
    uint8_t junk[4] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_NE(DecompressFrame(c, junk, sizeof junk, nullptr), 0);
    int kept = 0;
    EXPECT_EQ(DecompressConcealFrame(c, nullptr, &kept), 1);
    DecompressClose(c);
    CFAllocator_FreeComponentSingleton(allocator);
}

}  // namespace
