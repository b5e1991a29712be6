// fuzz_seeds: turns IVF streams into seed inputs for fuzz_context,
// fuzz_plugin and fuzz_host_calls.
//
//     fuzz_seeds <context seed dir> <plugin seed dir> <host calls seed dir> <stream.ivf>...
//
// Each stream is cut into runs of a few consecutive frames (the first run
// starts at the stream's first picture, so it decodes as intended; later
// runs start at inter pictures, which the fuzzers then predict from whatever
// the context holds). Every run becomes one seed per target, written as
// <stream name>_<run>.
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "formats/Ivf.h"
#include "fuzz/FuzzFraming.h"

namespace {

// Reads each stream whole into memory and writes every run of its frames in three byte layouts.
// ReadStream hands the picture size and frames to main, CutIntoRuns groups the frames, and
// ContextSeed, PluginSeed and HostCallsSeed each build one byte vector per run. Those vectors are
// pure sequences of opcodes, operands and framed data, so the order of the appends is the format.
// No state passes from one stream to the next: the run index restarts at 0 and serves both as the
// name suffix and as the choice of context options.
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
        // The byte limit counts whole frames: sizes 10000, 10000 and 5000 put the third in a new
        // run, since 25000 exceeds 24576. A frame above the limit is kept uncut, in a run of its
        // own. A run is opened only when a frame is about to go into it, so none is empty;
        // PluginSeed and HostCallsSeed depend on that.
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
    // The sizeof equals the number of entries only while they are single bytes. With five entries,
    // run 7 takes entry 2.
    const uint8_t options = kContextOptions[index % sizeof kContextOptions];
    Bytes seed;
    qvfuzz::AppendPictureSize(&seed, size);
    seed.push_back(options);
    for (const Frame& frame : run) {
        // Where this option is set, the settings byte precedes every frame, not just the first.
        if (options & qvfuzz::kCtxSettings)
            seed.push_back(2);  // a settings record of size 8 with method 2
        qvfuzz::AppendFrame(&seed, frame.data(), frame.size());
    }
    return seed;
}

void AppendPrefixed(Bytes* seed, const Frame& frame) {
    // The prefix becomes part of the framed data: a 100-byte frame reaches AppendFrame as 101
    // bytes.
    Frame prefixed(1, kPrefixByte);
    prefixed.insert(prefixed.end(), frame.begin(), frame.end());
    qvfuzz::AppendFrame(seed, prefixed.data(), prefixed.size());
}

void AppendBlits(Bytes* seed, qvfuzz::PictureSize size) {
    // A zero dimension gives 0 here; subtracting first and then casting would wrap to a huge
    // unsigned value.
    const unsigned last_x = size.width > 0 ? static_cast<unsigned>(size.width - 1) : 0;
    const unsigned last_y = size.height > 0 ? static_cast<unsigned>(size.height - 1) : 0;
    // The operands are x, y and, for the two ops that are not single, a count; the 16-bit ops end
    // with one more byte. At width 176 this op covers columns 0 to 175 of the last row, and the
    // next starts at column 1 with count 175, so it ends on the last column too.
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
        // Frames alternate between prefixed (0, 2) and embedded (1, 3). The flag written below and
        // the choice of append call must both follow this value, or the op would announce one form
        // and carry the other.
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
    // These queries carry their own frame data; in a run of one frame both use that same frame.
    seed.insert(seed.end(), {qvfuzz::kOpDimensions, 0});
    AppendPrefixed(&seed, run.front());
    seed.push_back(qvfuzz::kOpKeyFrame);
    qvfuzz::AppendFrame(&seed, run.back().data(), run.back().size());
    return seed;
}

void AppendHostOp(Bytes* seed, int slot, qvfuzz::HostOp op, std::initializer_list<uint8_t> args) {
    // The slot takes the top bit and the op the low seven, so op 3 on slot 1 becomes 0x83. The
    // slot must be 0 or 1: a 2 would be shifted out by the cast.
    seed->push_back(static_cast<uint8_t>(slot << 7 | op));
    seed->insert(seed->end(), args);
}

void AppendHostBlit(Bytes* seed, int slot, qvfuzz::HostOp op, unsigned x, unsigned y,
                    unsigned count) {
    AppendHostOp(seed, slot, op, {qvfuzz::kBlitInRange});
    qvfuzz::AppendU16(seed, x);
    qvfuzz::AppendU16(seed, y);
    // The single ops write no count, so whatever the caller passes for it is ignored.
    if (op == qvfuzz::kHostBlit32 || op == qvfuzz::kHostBlit16)
        qvfuzz::AppendU16(seed, count);
    if (op == qvfuzz::kHostBlit16 || op == qvfuzz::kHostBlit16Single)
        seed->push_back(5);
}

// Two instances decoding the run side by side, one with prefix bytes and
// pixels, the other embedded, with queries and blits between the decodes,
// then a seek, a destroy and a new instance, and an allocation failure while
// the second instance is made again.
Bytes HostCallsSeed(const std::vector<Frame>& run, qvfuzz::PictureSize size) {
    using namespace qvfuzz;
    const unsigned last_x = size.width > 0 ? static_cast<unsigned>(size.width - 1) : 0;
    const unsigned last_y = size.height > 0 ? static_cast<unsigned>(size.height - 1) : 0;
    const uint8_t prefixed = 0x20 | kDecAskFirst | kDecPixels;
    // Braces make this a vector holding one byte, the frame count less one; parentheses would make
    // that many zero bytes. The frames follow once, ahead of all ops, so the decode ops below
    // carry only flags and a setting.
    Bytes seed{static_cast<uint8_t>(run.size() - 1)};
    for (const Frame& frame : run)
        AppendFrame(&seed, frame.data(), frame.size());
    AppendHostOp(&seed, 0, kHostDecode, {prefixed, 2});
    AppendHostOp(&seed, 1, kHostDecode, {kDecEmbedded, 0});
    AppendHostOp(&seed, 0, kHostDimensions, {kHostCurrentFrame, 0x30});
    AppendHostOp(&seed, 0, kHostKeyFrame, {kHostNextFrame});
    AppendHostBlit(&seed, 0, kHostBlit32, 0, last_y, last_x);
    AppendHostBlit(&seed, 0, kHostBlit16Single, last_x, 0, 1);
    // Starts at 1 because each slot already has one decode above; a run of one frame skips the
    // loop.
    for (size_t i = 1; i < run.size(); ++i) {
        AppendHostOp(&seed, 0, kHostDecode, {prefixed, 4});
        AppendHostOp(&seed, 1, kHostDecode, {kDecEmbedded, 0});
        AppendHostOp(&seed, 1, kHostDimensions, {kHostPreviousFrame, 0x10});
    }
    AppendHostBlit(&seed, 0, kHostBlit32Single, last_x, last_y, 1);
    AppendHostBlit(&seed, 1, kHostBlit16, 1, 1, last_x);
    AppendHostOp(&seed, 1, kHostFlushAndSeek, {0});
    AppendHostOp(&seed, 1, kHostDecode, {kDecEmbedded, 0});
    AppendHostOp(&seed, 0, kHostDestroy, {});
    AppendHostOp(&seed, 0, kHostCreate, {});
    AppendHostOp(&seed, 0, kHostDecode, {kDecEmbedded, 0});
    // Has to come before the create on the same slot, which is the call it is meant to hit.
    AppendHostOp(&seed, 1, kHostFailAllocation, {5});
    AppendHostOp(&seed, 1, kHostCreate, {});
    AppendHostOp(&seed, 1, kHostDecode, {kDecEmbedded, 0});
    // The run again on the first instance through record variants: every
    // row pitch, then null out-pointers, with and without pixels, the frames
    // embedded and prefixed in turn.
    AppendHostOp(&seed, 0, kHostFlushAndSeek, {0});
    const uint8_t variants[] = {
        0 << kVariantPitchShift,
        1 << kVariantPitchShift,
        2 << kVariantPitchShift,
        3 << kVariantPitchShift,
        4 << kVariantPitchShift,
        5 << kVariantPitchShift,
        6 << kVariantPitchShift,
        7 << kVariantPitchShift,
        kVarNullFlag,
        kVarNullHeight,
        kVarNullWidth,
        kVarNullFlag | kVarNullHeight | kVarNullWidth,
    };
    // All twelve variants are written however short the run is. Entries 3, 7 and 11 go without
    // pixels, and being odd they are all of the 0x10 form; the embedded ones always ask for
    // pixels.
    for (size_t i = 0; i < sizeof variants; ++i) {
        const uint8_t form = (i % 2 == 0) ? kDecEmbedded : 0x10;
        const uint8_t pixels = (i % 4 < 3) ? kDecAskFirst | kDecPixels : 0;
        AppendHostOp(&seed, 0, kHostDecodeVariant,
                     {static_cast<uint8_t>(form | pixels), variants[i]});
    }
    return seed;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the stream is closed even after a short write. Its result counts
    // because buffered data may only fail to reach the disk here.
    return std::fclose(f) == 0 && ok;
}

std::string StemOf(const std::string& path) {
    // The directory goes first, so a dot in it cannot be taken for the extension: "a.b/clip" gives
    // "clip", and "clip.v2.ivf" gives "clip.v2".
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool ReadStream(const std::string& path, qvfuzz::PictureSize* size, std::vector<Frame>* frames) {
    qv::IvfReader reader;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fuzz_seeds: cannot open %s\n", path.c_str());
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    if (!reader.Open(std::make_unique<qv::MemorySource>(std::move(bytes)))) {
        std::fprintf(stderr, "fuzz_seeds: %s: %s\n", path.c_str(), reader.error().c_str());
        return false;
    }
    *size = {reader.header().width, reader.header().height};
    Frame frame;
    uint64_t timestamp = 0;
    qv::IvfStatus status;
    // Any status but kOk ends the loop, and only kError counts as failure. The frame is copied
    // because the same buffer is passed to the next read.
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
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: fuzz_seeds <context dir> <plugin dir> <host calls dir> "
                     "<stream.ivf>...\n");
        return 2;
    }
    const std::string context_dir = argv[1];
    const std::string plugin_dir = argv[2];
    const std::string host_dir = argv[3];
    size_t seeds = 0;
    // The first stream or seed that fails ends the program with 1; seeds written before it stay on
    // disk.
    for (int a = 4; a < argc; ++a) {
        qvfuzz::PictureSize size{};
        std::vector<Frame> frames;
        if (!ReadStream(argv[a], &size, &frames))
            return 1;
        const std::string stem = StemOf(argv[a]);
        std::vector<std::vector<Frame>> runs = CutIntoRuns(frames);
        for (size_t r = 0; r < runs.size(); ++r) {
            const std::string name = stem + "_" + std::to_string(r);
            // The directories must already exist, as fopen does not create them.
            if (!WriteFile(context_dir + "/" + name, ContextSeed(runs[r], size, r)) ||
                !WriteFile(plugin_dir + "/" + name, PluginSeed(runs[r], size)) ||
                !WriteFile(host_dir + "/" + name, HostCallsSeed(runs[r], size))) {
                std::fprintf(stderr, "fuzz_seeds: cannot write seed %s\n", name.c_str());
                return 1;
            }
            ++seeds;
        }
    }
    std::printf("fuzz_seeds: %zu seeds per target from %d streams\n", seeds, argc - 4);
    return 0;
}
