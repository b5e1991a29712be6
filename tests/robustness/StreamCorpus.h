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
    int width = 0;   // size of the first picture
    int height = 0;
    std::vector<Frame> frames;
};

// Hand-built streams first, then tests/streams/*.ivf and samples/*.ivf in
// name order. Files that cannot be read fail the calling test.
std::vector<Stream> LoadCorpus();

// Streams read from IVF files only (empty until the corpus exists).
std::vector<Stream> LoadIvfStreams();

bool ReadIvfStream(const std::string& path, Stream* stream, std::string* error);

// How much of the corpus the exhaustive sweeps cover. Natively every frame
// of every stream is swept; on 32-bit builds (which run under an emulator)
// and whenever QV_SWEEP=quick is set, only the first frames of each stream.
// QV_SWEEP=full sweeps everything everywhere.
struct SweepBounds {
    size_t truncate_frames;  // frames per stream truncated at every length
    size_t flip_frames;      // frames per stream whose every bit is flipped
    size_t flip_bytes;       // at most this many leading bytes of each such frame
};
SweepBounds GetSweepBounds();

}  // namespace qvtest
