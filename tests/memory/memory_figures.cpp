// What a host's allocator gives the plug-in, per picture size: a component
// and an instance are made through the plug-in's tables with a counting
// allocator, and a stream of one size is decoded into a BGRA buffer and read
// back through the blitters. Prints one table row per size: the component's
// bytes, the instance's bytes before its first frame (the adapter with its
// first, 128 x 96 context) and once that frame has opened a context of the
// stream's size, and the allocations made while the remaining frames are
// decoded and blitted, which must be none (the program fails otherwise, and
// when anything is left allocated after teardown).
//
//   qv_memory [WIDTHxHEIGHT ...]
//   qv_memory --check HOST.md    the guide's table for this build must be
//                                the measured one (exit 77: it has none)
//   qv_memory --update HOST.md   rewrites the guide's table for this build
//
// The guide holds one table per build, between the lines
// "<!-- qv_memory table NAME -->" and "<!-- end of qv_memory table -->",
// NAME being the build's (kBuildName); --check and --update measure the
// default sizes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/TestFrames.h"
#include "tests/robustness/PluginHost.h"
#include "tests/support/CountingAllocator.h"

namespace {

struct Size {
    int width;
    int height;
};

constexpr Size kDefaultSizes[] = {
    {128, 96},   {176, 144},   {352, 288},   {640, 480},   {704, 576},
    {1280, 720}, {1408, 1152}, {1920, 1080}, {4096, 4096},
};
constexpr int kFramesAfterTheFirst = 4;

// The build whose figures these are, as the guide's tables are named.
#if defined(__x86_64__)
constexpr const char* kBuildName = "x86-64";
#elif defined(__aarch64__)
constexpr const char* kBuildName = "arm64";
#elif defined(__arm__)
constexpr const char* kBuildName = "armhf";
#else
constexpr const char* kBuildName = nullptr;
#endif
constexpr int kNoTableForThisBuild = 77;

struct Figures {
    size_t component_bytes = 0;
    size_t instance_blocks_first = 0;
    size_t instance_bytes_first = 0;
    size_t instance_blocks = 0;
    size_t instance_bytes = 0;
    unsigned long per_frame_requests = 0;
    bool decoded = true;
    size_t left_after_teardown = 0;
};

// An intra picture first, then inter pictures (all macroblocks skipped) and
// another intra picture, each decoded into the host's buffer and read back.
std::vector<std::vector<uint8_t>> StreamOf(Size size) {
    std::vector<std::vector<uint8_t>> frames;
    TestPicture picture = TestPictureOfSize(size.width, size.height);
    frames.push_back(BuildTestFrame(picture));
    for (int i = 0; i < kFramesAfterTheFirst; ++i) {
        picture.type = i == 2 ? kPictureIntra : kPictureInter;
        picture.shift = i;
        frames.push_back(BuildTestFrame(picture));
    }
    return frames;
}

bool DecodeAndRead(IVideoDecompressorInstance* instance, std::vector<uint8_t>& frame, Size size,
                   std::vector<uint8_t>* pixels, std::vector<uint32_t>* row) {
    uint32_t width = static_cast<uint32_t>(size.width);
    uint32_t height = static_cast<uint32_t>(size.height);
    bool flag = true;
    IVideoDecompressDataStruct record{};
    record.data = frame.data();
    record.data_size = static_cast<uint32_t>(frame.size());
    record.embedded = true;
    record.row_bytes = 4 * size.width;
    record.height_ptr = &height;
    record.width_ptr = &width;
    record.flag_ptr = &flag;
    record.pixels = pixels->data();
    if (instance->functions->DecompressFrame(instance, &record) != 1)
        return false;
    for (int y = 0; y < size.height; ++y) {
        IVideoBlitTo32Struct run{0, y, size.width, row->data()};
        if (instance->functions->BlitTo32(instance, &run) != 1)
            return false;
    }
    return true;
}

Figures Measure(Size size) {
    Figures figures;
    std::vector<std::vector<uint8_t>> frames = StreamOf(size);
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width) * size.height * 4);
    std::vector<uint32_t> row(static_cast<size_t>(size.width));
    CountingAllocator allocator;
    {
        qvtest::PluginHost host(allocator.get());
        if (host.CreateComponent() != 0) {
            figures.decoded = false;
            return figures;
        }
        figures.component_bytes = allocator.live_bytes();
        IVideoDecompressorInstance* instance = host.CreateInstance();
        if (instance == nullptr) {
            figures.decoded = false;
            return figures;
        }
        figures.instance_blocks_first = allocator.live_blocks() - 1;
        figures.instance_bytes_first = allocator.live_bytes() - figures.component_bytes;
        figures.decoded = DecodeAndRead(instance, frames[0], size, &pixels, &row);
        figures.instance_blocks = allocator.live_blocks() - 1;
        figures.instance_bytes = allocator.live_bytes() - figures.component_bytes;
        const unsigned long before = allocator.requests();
        for (size_t i = 1; i < frames.size(); ++i)
            figures.decoded =
                DecodeAndRead(instance, frames[i], size, &pixels, &row) && figures.decoded;
        figures.per_frame_requests = allocator.requests() - before;
        host.DestroyInstance(instance);
    }
    figures.left_after_teardown = allocator.live_blocks();
    return figures;
}

bool ParseSize(const char* text, Size* size) {
    return std::sscanf(text, "%dx%d", &size->width, &size->height) == 2 && size->width > 0 &&
           size->height > 0 && size->width <= 65535 && size->height <= 65535;
}

// The table's lines, header first; false when a size failed its checks.
bool MeasureTable(const std::vector<Size>& sizes, std::vector<std::string>* lines) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "| picture | component | instance before its first frame | instance at the "
                  "picture's size | allocations in %d more frames |",
                  kFramesAfterTheFirst);
    lines->push_back(line);
    lines->push_back("|---|---|---|---|---|");
    bool ok = true;
    for (const Size& size : sizes) {
        const Figures f = Measure(size);
        std::snprintf(line, sizeof line,
                      "| %d x %d | %zu bytes | %zu bytes in %zu blocks | %zu bytes in %zu "
                      "blocks | %lu |",
                      size.width, size.height, f.component_bytes, f.instance_bytes_first,
                      f.instance_blocks_first, f.instance_bytes, f.instance_blocks,
                      f.per_frame_requests);
        lines->push_back(line);
        if (!f.decoded || f.per_frame_requests != 0 || f.left_after_teardown != 0) {
            std::fprintf(stderr,
                         "qv_memory: %d x %d: %s, %lu allocations while decoding, %zu blocks "
                         "left after teardown\n",
                         size.width, size.height, f.decoded ? "decoded" : "NOT decoded",
                         f.per_frame_requests, f.left_after_teardown);
            ok = false;
        }
    }
    return ok;
}

// The guide's text as lines, and where this build's table lies in it: the
// lines strictly between *begin and *end.
struct Guide {
    std::vector<std::string> lines;
    size_t begin = 0;
    size_t end = 0;
};

bool ReadGuide(const char* path, Guide* guide, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    for (std::string line; std::getline(in, line);)
        guide->lines.push_back(line);
    const std::string opening = std::string("<!-- qv_memory table ") + kBuildName + " -->";
    const std::string closing = "<!-- end of qv_memory table -->";
    size_t i = 0;
    while (i < guide->lines.size() && guide->lines[i] != opening)
        ++i;
    size_t j = i;
    while (j < guide->lines.size() && guide->lines[j] != closing)
        ++j;
    if (j >= guide->lines.size()) {
        *error = std::string(path) + " has no table for this build (" + opening + ")";
        return false;
    }
    guide->begin = i;
    guide->end = j;
    return true;
}

bool WriteGuide(const char* path, const Guide& guide) {
    std::ostringstream text;
    for (const std::string& line : guide.lines)
        text << line << '\n';
    std::ofstream out(path, std::ios::trunc);
    out << text.str();
    return static_cast<bool>(out.flush());
}

int CheckOrUpdate(bool update, const char* path) {
    std::string error;
    Guide guide;
    if (kBuildName == nullptr || !ReadGuide(path, &guide, &error)) {
        std::fprintf(stderr, "qv_memory: %s\n",
                     kBuildName == nullptr ? "no table name for this build" : error.c_str());
        return kNoTableForThisBuild;
    }
    std::vector<std::string> table;
    const bool measured =
        MeasureTable(std::vector<Size>(std::begin(kDefaultSizes), std::end(kDefaultSizes)), &table);
    const std::vector<std::string> written(guide.lines.begin() + guide.begin + 1,
                                           guide.lines.begin() + guide.end);
    if (update) {
        guide.lines.erase(guide.lines.begin() + guide.begin + 1, guide.lines.begin() + guide.end);
        guide.lines.insert(guide.lines.begin() + guide.begin + 1, table.begin(), table.end());
        if (!WriteGuide(path, guide)) {
            std::fprintf(stderr, "qv_memory: cannot write %s\n", path);
            return 1;
        }
        std::printf("qv_memory: %s table of %s %s\n", kBuildName, path,
                    written == table ? "unchanged" : "rewritten");
        return measured ? 0 : 1;
    }
    if (written != table) {
        std::fprintf(stderr, "qv_memory: the %s table of %s is not the measured one:\n", kBuildName,
                     path);
        for (size_t i = 0; i < std::max(written.size(), table.size()); ++i) {
            const std::string a = i < written.size() ? written[i] : "(none)";
            const std::string b = i < table.size() ? table[i] : "(none)";
            if (a != b)
                std::fprintf(stderr, "  written:  %s\n  measured: %s\n", a.c_str(), b.c_str());
        }
        std::fprintf(stderr,
                     "(the memory_tables target of this build rewrites it: qv_memory --update)\n");
        return 1;
    }
    std::printf("qv_memory: the %s table of %s is the measured one\n", kBuildName, path);
    return measured ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 &&
        (std::strcmp(argv[1], "--check") == 0 || std::strcmp(argv[1], "--update") == 0))
        return CheckOrUpdate(std::strcmp(argv[1], "--update") == 0, argv[2]);
    std::vector<Size> sizes(std::begin(kDefaultSizes), std::end(kDefaultSizes));
    if (argc > 1)
        sizes.clear();
    for (int i = 1; i < argc; ++i) {
        Size size{};
        if (!ParseSize(argv[i], &size)) {
            std::fprintf(stderr, "qv_memory: not a picture size: %s\n", argv[i]);
            return 1;
        }
        sizes.push_back(size);
    }
    std::printf("pointer size %zu bytes\n\n", sizeof(void*));
    std::vector<std::string> table;
    const bool ok = MeasureTable(sizes, &table);
    for (const std::string& line : table)
        std::printf("%s\n", line.c_str());
    return ok ? 0 : 1;
}
