// The streams the robustness tests run over: every IVF stream of the
// conformance corpus and the samples, plus a few hand-built streams that are
// always present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

using Frame = std::vector<uint8_t>;

struct Stream {
    std::string name;
    bool sample = false;  // from samples/: a long natural clip
    int width = 0;        // size of the first picture
    int height = 0;
    std::vector<Frame> frames;
};

// Hand-built streams first, then tests/streams/*.ivf and samples/*.ivf in
// name order. Files that cannot be read fail the calling test.
std::vector<Stream> LoadCorpus();

// Streams read from IVF files only (empty until the corpus exists).
std::vector<Stream> LoadIvfStreams();

// Names of the streams LoadCorpus gives, in its order, without reading
// them; and one stream by that name (false when there is none or it cannot
// be read).
std::vector<std::string> CorpusStreamNames();
bool LoadCorpusStream(const std::string& name, Stream* stream);

bool ReadIvfStream(const std::string& path, Stream* stream, std::string* error);

// How much of the corpus the exhaustive sweeps cover. Natively every frame
// of every corpus stream is truncated, and the first frames of each have
// every bit of their leading bytes flipped; the samples, long natural clips,
// have their first frames truncated. On 32-bit builds (which run under an
// emulator) and whenever QV_SWEEP=quick is set, less of each. QV_SWEEP=full
// sweeps every frame of every stream and every bit of the first frames.
struct SweepBounds {
    size_t truncate_frames;         // frames per stream truncated at every length
    size_t sample_truncate_frames;  // the same for the samples
    size_t flip_frames;             // frames per stream whose bits are flipped
    size_t flip_bytes;              // at most this many leading bytes of each such frame
};
SweepBounds GetSweepBounds();

}  // namespace qvtest
