// fuzz_seeds: turns IVF streams into seed inputs for fuzz_context and
// fuzz_plugin.
//
//     fuzz_seeds <context seed dir> <plugin seed dir> <stream.ivf>...
//
// Each stream is cut into runs of a few consecutive frames (the first run
// starts at the stream's first picture, so it decodes as intended; later
// runs start at inter pictures, which the fuzzers then predict from whatever
// the context holds). Every run becomes one seed per target, written as
// <stream name>_<run>.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzFraming.h"
#include "tools/common/Ivf.h"

namespace {

constexpr size_t kFramesPerRun = 4;
constexpr size_t kBytesPerRun = 24 * 1024;
constexpr uint8_t kPrefixByte = 0x10;

using Frame = std::vector<uint8_t>;
using Bytes = std::vector<uint8_t>;

// Option sets the context seeds cycle through, so that the corpus reaches
// every output path from the start.
constexpr uint8_t kContextOptions[] = {
    qvfuzz::kCtxImage | qvfuzz::kCtxAttributes,
    qvfuzz::kCtxImage | qvfuzz::kCtxAlpha | qvfuzz::kCtxBottomUp,
    qvfuzz::kCtxImage | qvfuzz::kCtxPaddedRows | qvfuzz::kCtxSettings,
    qvfuzz::kCtxImage | qvfuzz::kCtxFollowSize | qvfuzz::kCtxAttributes,
    0,
};

std::vector<std::vector<Frame>> CutIntoRuns(const std::vector<Frame>& frames) {
    std::vector<std::vector<Frame>> runs;
    size_t bytes = 0;
    for (const Frame& frame : frames) {
        if (runs.empty() || runs.back().size() == kFramesPerRun ||
            bytes + frame.size() > kBytesPerRun) {
            runs.emplace_back();
            bytes = 0;
        }
        runs.back().push_back(frame);
        bytes += frame.size();
    }
    return runs;
}

Bytes ContextSeed(const std::vector<Frame>& run, qvfuzz::PictureSize size, size_t index) {
    const uint8_t options = kContextOptions[index % sizeof kContextOptions];
    Bytes seed;
    qvfuzz::AppendPictureSize(&seed, size);
    seed.push_back(options);
    for (const Frame& frame : run) {
        if (options & qvfuzz::kCtxSettings)
            seed.push_back(2);  // a settings record of size 8 with method 2
        qvfuzz::AppendFrame(&seed, frame.data(), frame.size());
    }
    return seed;
}

void AppendPrefixed(Bytes* seed, const Frame& frame) {
    Frame prefixed(1, kPrefixByte);
    prefixed.insert(prefixed.end(), frame.begin(), frame.end());
    qvfuzz::AppendFrame(seed, prefixed.data(), prefixed.size());
}

void AppendBlits(Bytes* seed, qvfuzz::PictureSize size) {
    const unsigned last_x = size.width > 0 ? static_cast<unsigned>(size.width - 1) : 0;
    const unsigned last_y = size.height > 0 ? static_cast<unsigned>(size.height - 1) : 0;
    seed->insert(seed->end(), {qvfuzz::kOpBlit32, qvfuzz::kBlitInRange});
    qvfuzz::AppendU16(seed, 0);
    qvfuzz::AppendU16(seed, last_y);
    qvfuzz::AppendU16(seed, static_cast<unsigned>(size.width));
    seed->insert(seed->end(), {qvfuzz::kOpBlit16, qvfuzz::kBlitInRange});
    qvfuzz::AppendU16(seed, 1);
    qvfuzz::AppendU16(seed, 1);
    qvfuzz::AppendU16(seed, last_x);
    seed->push_back(5);
    seed->insert(seed->end(), {qvfuzz::kOpBlit32Single, qvfuzz::kBlitInRange});
    qvfuzz::AppendU16(seed, last_x);
    qvfuzz::AppendU16(seed, last_y);
    seed->insert(seed->end(), {qvfuzz::kOpBlit16Single, qvfuzz::kBlitInRange});
    qvfuzz::AppendU16(seed, last_x);
    qvfuzz::AppendU16(seed, 0);
    seed->push_back(6);
}

Bytes PluginSeed(const std::vector<Frame>& run, qvfuzz::PictureSize size) {
    Bytes seed;
    for (size_t i = 0; i < run.size(); ++i) {
        const bool embedded = i % 2 == 1;
        seed.push_back(qvfuzz::kOpDecode);
        seed.push_back(
            static_cast<uint8_t>((embedded ? qvfuzz::kDecEmbedded : 0) |
                                 (i == 0 ? qvfuzz::kDecPixels | qvfuzz::kDecAskFirst : 0)));
        seed.push_back(static_cast<uint8_t>(2 * i));  // deblocking request
        if (embedded)
            qvfuzz::AppendFrame(&seed, run[i].data(), run[i].size());
        else
            AppendPrefixed(&seed, run[i]);
        if (i == 0)
            AppendBlits(&seed, size);
    }
    seed.insert(seed.end(), {qvfuzz::kOpDimensions, 0});
    AppendPrefixed(&seed, run.front());
    seed.push_back(qvfuzz::kOpKeyFrame);
    qvfuzz::AppendFrame(&seed, run.back().data(), run.back().size());
    return seed;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string StemOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool ReadStream(const std::string& path, qvfuzz::PictureSize* size, std::vector<Frame>* frames) {
    qv::IvfReader reader;
    if (!reader.Open(path)) {
        std::fprintf(stderr, "fuzz_seeds: %s: %s\n", path.c_str(), reader.error().c_str());
        return false;
    }
    *size = {reader.header().width, reader.header().height};
    Frame frame;
    uint64_t timestamp = 0;
    qv::IvfStatus status;
    while ((status = reader.ReadFrame(&frame, &timestamp)) == qv::IvfStatus::kOk)
        frames->push_back(frame);
    if (status == qv::IvfStatus::kError) {
        std::fprintf(stderr, "fuzz_seeds: %s: %s\n", path.c_str(), reader.error().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <context dir> <plugin dir> <stream.ivf>...\n");
        return 2;
    }
    const std::string context_dir = argv[1];
    const std::string plugin_dir = argv[2];
    size_t seeds = 0;
    for (int a = 3; a < argc; ++a) {
        qvfuzz::PictureSize size{};
        std::vector<Frame> frames;
        if (!ReadStream(argv[a], &size, &frames))
            return 1;
        const std::string stem = StemOf(argv[a]);
        std::vector<std::vector<Frame>> runs = CutIntoRuns(frames);
        for (size_t r = 0; r < runs.size(); ++r) {
            const std::string name = stem + "_" + std::to_string(r);
            if (!WriteFile(context_dir + "/" + name, ContextSeed(runs[r], size, r)) ||
                !WriteFile(plugin_dir + "/" + name, PluginSeed(runs[r], size))) {
                std::fprintf(stderr, "fuzz_seeds: cannot write seed %s\n", name.c_str());
                return 1;
            }
            ++seeds;
        }
    }
    std::printf("fuzz_seeds: %zu seeds per target from %d streams\n", seeds, argc - 3);
    return 0;
}
