// qvdec's PNG writer read back by libpng: the pixels of every picture size
// and level, the same files from the thread pool as from one thread, and the
// sample's frames equal to the BGRA output at the default level and a high
// one.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/qvdec/QvdecHarness.h"
#include "tools/qvdec/PngEncoder.h"
#include "tools/qvdec/PngPool.h"

namespace qvdec_test {
namespace {

using qvdec::Picture;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  // packed rows

    Picture View() const {
        Picture p;
        p.layout = qvdec::PixelLayout::kBgra;
        p.width = width;
        p.height = height;
        p.plane[0] = bgra.data();
        p.stride[0] = 4 * width;
        return p;
    }
};

// Noise with runs and smooth parts, as decoded pictures have both; alpha is
// opaque as the decoder's output is.
Image MakeImage(int width, int height, uint32_t seed) {
    Image image{width, height, std::vector<uint8_t>(4u * width * height)};
    std::mt19937 random(seed);
    for (size_t i = 0; i < image.bgra.size(); i += 4) {
        size_t x = (i / 4) % static_cast<size_t>(width);
        for (size_t c = 0; c < 3; ++c)
            image.bgra[i + c] = seed % 2 == 0 ? static_cast<uint8_t>(random())
                                              : static_cast<uint8_t>(x * (c + 1) + (i >> 9));
        image.bgra[i + 3] = 255;
    }
    return image;
}

// The file decoded by libpng as BGRA with the alpha byte; empty on failure.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& png, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return pixels;
    }
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << image.message;
        pixels.clear();
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

TEST(PngWriter, EverySizeAndLevelReadsBackExactly) {
    struct Case {
        int width, height, level;
    };
    const Case cases[] = {
        {1, 1, 1},   {1, 7, 0},   {9, 1, 12},    {35, 21, 1},
        {35, 21, 0}, {64, 48, 6}, {352, 288, 1}, {177, 145, 12},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " level " +
                         std::to_string(c.level) + " seed " + std::to_string(seed));
            Image image = MakeImage(c.width, c.height, seed);
            qvdec::PngEncoder encoder(c.level);
            std::vector<uint8_t> png;
            ASSERT_TRUE(encoder.Encode(image.View(), &png));
            int width = 0, height = 0;
            EXPECT_EQ(Decode(png, &width, &height), image.bgra);
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

// A picture inside a larger buffer (a stride past its width) is written
// from its visible bytes only.
TEST(PngWriter, StridePastTheWidthIsLeftOut) {
    Image wide = MakeImage(40, 9, 2);
    Picture view = wide.View();
    view.width = 33;
    qvdec::PngEncoder encoder(1);
    std::vector<uint8_t> png;
    ASSERT_TRUE(encoder.Encode(view, &png));
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = Decode(png, &width, &height);
    ASSERT_EQ(pixels.size(), 4u * 33 * 9);
    for (int y = 0; y < 9; ++y)
        EXPECT_TRUE(std::equal(pixels.begin() + 4 * 33 * y, pixels.begin() + 4 * 33 * (y + 1),
                               wide.bgra.begin() + 4 * 40 * y));
}

// Whatever the number of threads, the files come out in the order the
// pictures went in, byte for byte as one thread makes them, also when more
// pictures go in than the pool holds at once.
TEST(PngWriter, ThreadsGiveTheSameFilesInOrder) {
    std::vector<Image> images;
    for (uint32_t i = 0; i < 23; ++i)
        images.push_back(MakeImage(16 + 7 * static_cast<int>(i % 5), 9 + static_cast<int>(i), i));
    std::vector<std::vector<uint8_t>> expected;
    qvdec::PngEncoder encoder(1);
    for (const Image& image : images) {
        expected.emplace_back();
        ASSERT_TRUE(encoder.Encode(image.View(), &expected.back()));
    }
    for (int threads : {0, 1, 2, 5}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        qvdec::PngPool pool(threads, 1);
        std::vector<uint32_t> order;
        auto take = [&] {
            std::unique_ptr<qvdec::PngJob> job = pool.TakeOldest();
            ASSERT_TRUE(job->ok);
            ASSERT_LT(job->index, expected.size());
            EXPECT_EQ(job->png, expected[job->index]);
            order.push_back(job->index);
        };
        for (uint32_t i = 0; i < images.size(); ++i) {
            while (!pool.HasRoom())
                take();
            pool.Submit(i, images[i].View());
        }
        while (!pool.Empty())
            take();
        ASSERT_EQ(order.size(), images.size());
        for (uint32_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], i);
    }
}

// A pool dropped with pictures still in flight stops cleanly.
TEST(PngWriter, PoolDroppedWithWorkInFlight) {
    Image image = MakeImage(352, 288, 2);
    qvdec::PngPool pool(3, 9);
    for (uint32_t i = 0; pool.HasRoom(); ++i)
        pool.Submit(i, image.View());
    EXPECT_FALSE(pool.Empty());
}

// The main command: every frame of the sample as a PNG file holding the
// BGRA output's picture, at the default level and at --png-level 9.
TEST(PngWriter, SampleFramesHoldTheBgraPictures) {
    std::string bgra_path = TempPath("sample.bgra");
    ASSERT_EQ(RunQvdec({SamplePath(), "-q", "-o", bgra_path}).status, 0);
    std::vector<uint8_t> bgra = ReadBytes(bgra_path);
    const size_t picture = 4u * 352 * 288;
    ASSERT_EQ(bgra.size(), 60 * picture);
    for (const char* level : {"1", "9"}) {
        SCOPED_TRACE(std::string("level ") + level);
        std::string dir = TempPath(std::string("sample_png_") + level);
        ASSERT_EQ(
            RunQvdec({SamplePath(), "-q", "--png-level", level, "-o", dir + "/frame_%04d.png"})
                .status,
            0);
        for (size_t i = 0; i < 60; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%04zu.png", i);
            int width = 0, height = 0;
            std::vector<uint8_t> pixels = Decode(ReadBytes(dir + name), &width, &height);
            ASSERT_EQ(pixels.size(), picture) << name;
            EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bgra.begin() + i * picture))
                << name;
        }
    }
}

}  // namespace
}  // namespace qvdec_test
