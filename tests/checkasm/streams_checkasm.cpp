// Whole streams at every level: the shipped sample and every corpus stream
// decoded through a decompress context, with BGRA output, must give the same
// decoded samples and the same BGRA bytes at each SIMD level as with the C
// kernels alone. (The corpus test checks the samples against the stored MD5s
// at every level too.)
#include <algorithm>
#include <filesystem>
#include <string>

#include "color/BgraImage.h"
#include "formats/Ivf.h"
#include "formats/Md5.h"
#include "plugin/DecompressDispatch.h"
#include "tests/checkasm/Checkasm.h"
#include "tests/support/CountingAllocator.h"
#include "tools/common/FileSink.h"

namespace {

namespace fs = std::filesystem;

// MD5 of every frame's visible planes and BGRA picture, in decoding order;
// a failed frame adds its result code. The first context is 128 x 96; a
// frame of another size opens one of its size, as the adapter does.
std::string DecodeDigest(const std::string& path) {
    qv::IvfReader reader;
    std::string error;
    if (!qv::OpenFileReader(path, &reader, &error))
        return "unreadable: " + error;
    CountingAllocator alloc;
    qv::Md5 md5;
    std::vector<uint8_t> frame, pixels;
    unsigned width = 128, height = 96;
    void* ctx = DecompressOpen(128, 96, alloc.get());
    while (reader.ReadFrame(&frame, nullptr) == qv::IvfStatus::kOk) {
        unsigned type = 0, w = 0, h = 0;
        if (DecompressGetFrameAttributes(ctx, frame.data(), static_cast<unsigned>(frame.size()),
                                         &type, &w, &h) == 0 &&
            (w != width || h != height)) {
            DecompressClose(ctx);
            width = w;
            height = h;
            ctx = DecompressOpen(static_cast<int>(w), static_cast<int>(h), alloc.get());
        }
        if (ctx == nullptr)
            return "no context";
        pixels.assign(size_t{4} * width * height, 0);
        QVImage_t image{kImageFormatBGRA,
                        static_cast<int32_t>(width),
                        static_cast<int32_t>(height),
                        0,
                        static_cast<int32_t>(4 * width),
                        pixels.data()};
        const int result =
            DecompressFrame(ctx, frame.data(), static_cast<unsigned>(frame.size()), &image);
        md5.Update(&result, sizeof result);
        if (result != 0)
            continue;
        DecompressPicture_t p;
        DecompressGetPicture(ctx, &p);
        for (unsigned r = 0; r < height; ++r)
            md5.Update(p.planes[0] + ptrdiff_t{p.strides[0]} * r, width);
        for (unsigned r = 0; r < (height + 1) / 2; ++r) {
            md5.Update(p.planes[1] + ptrdiff_t{p.strides[1]} * r, (width + 1) / 2);
            md5.Update(p.planes[2] + ptrdiff_t{p.strides[2]} * r, (width + 1) / 2);
        }
        md5.Update(pixels.data(), pixels.size());
    }
    DecompressClose(ctx);
    return md5.FinalHex();
}

std::vector<std::string> Streams() {
    std::vector<std::string> paths = {std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf"};
    for (const auto& entry : fs::directory_iterator(std::string(QV_SOURCE_DIR) + "/tests/streams"))
        if (entry.path().extension() == ".ivf")
            paths.push_back(entry.path().string());
    std::sort(paths.begin() + 1, paths.end());
    return paths;
}

TEST(CheckasmStreams, EveryLevelDecodesAsTheCKernels) {
    for (const std::string& path : Streams()) {
        std::string want;
        {
            const ScopedCpuMask c(0);
            want = DecodeDigest(path);
        }
        for (const CpuLevel_t& level : SimdCpuLevels()) {
            const ScopedCpuMask mask(level.flags);
            EXPECT_EQ(DecodeDigest(path), want) << level.name << ": " << path;
        }
    }
}

}  // namespace
