// qv_gst_psnr SOURCE.yuv DECODED.yuv WIDTH HEIGHT MIN_DB
//
// The mean luma PSNR of the decoded pictures against their sources, both
// raw I420 files of WIDTH x HEIGHT pictures, printed; exit status 0 when
// both hold the same number of pictures and the mean reaches MIN_DB.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// The PSNR of `count` luma samples, 99 dB for identical ones.
double LumaPsnr(const unsigned char* a, const unsigned char* b, size_t count) {
    double squared = 0;
    for (size_t i = 0; i < count; ++i) {
        double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squared += d * d;
    }
    if (squared == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(count) / squared);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: qv_gst_psnr SOURCE.yuv DECODED.yuv WIDTH HEIGHT MIN_DB\n");
        return 2;
    }
    const std::vector<unsigned char> source = ReadAll(argv[1]);
    const std::vector<unsigned char> decoded = ReadAll(argv[2]);
    const size_t width = std::strtoul(argv[3], nullptr, 10);
    const size_t height = std::strtoul(argv[4], nullptr, 10);
    const double min_db = std::strtod(argv[5], nullptr);
    const size_t luma = width * height;
    const size_t picture = luma + 2 * ((width + 1) / 2) * ((height + 1) / 2);
    if (picture == 0 || source.size() != decoded.size() || source.size() % picture != 0 ||
        source.empty()) {
        std::fprintf(stderr, "qv_gst_psnr: %zu and %zu bytes are not the same pictures of %zux%zu\n",
                     source.size(), decoded.size(), width, height);
        return 1;
    }
    const size_t pictures = source.size() / picture;
    double sum = 0;
    for (size_t n = 0; n < pictures; ++n)
        sum += LumaPsnr(&source[n * picture], &decoded[n * picture], luma);
    const double mean = sum / static_cast<double>(pictures);
    std::printf("%zu pictures, mean luma PSNR %.2f dB\n", pictures, mean);
    return mean >= min_db ? 0 : 1;
}
