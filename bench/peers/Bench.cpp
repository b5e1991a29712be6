/*
 * Turns a manifest into a timed comparison. Load must come first and fills the clips and streams,
 * Prepare then opens a C and a SIMD copy of each peer and builds the tasks, and Run times them and
 * prints the tables. Streams point at clips and tasks point at streams, which is why these sit in
 * deques: appending to a deque leaves its earlier elements where they are. A step that fails
 * prints the reason and returns false.
 */
#include "bench/peers/Bench.h"

#include <cstdio>
#include <fstream>
#include <sstream>

bool Bench::LoadStream(const std::string& path, const std::string& label, OurStream* stream) {
    stream->label = label;
    // A stream belongs to the latest clip line above it. There must be one already, which Load
    // checks before it gets here.
    stream->clip = &clips_.back();
    if (!LoadIvfFrames(folder_ + path, &stream->frames, &stream->width, &stream->height)) {
        std::fprintf(stderr, "qv_peers: cannot read %s%s\n", folder_.c_str(), path.c_str());
        return false;
    }
    for (const std::vector<uint8_t>& frame : stream->frames)
        stream->bytes += frame.size();
    return true;
}

bool Bench::AddDecodePair(const std::string& label, const std::string& ours,
                          const std::string& peer) {
    // Both deques grow together, since AddDecodeTasks pairs our stream i with peer stream i.
    decode_ours_.emplace_back();
    decode_peer_.emplace_back();
    if (!LoadFile(folder_ + peer, &decode_peer_.back())) {
        std::fprintf(stderr, "qv_peers: cannot read %s%s\n", folder_.c_str(), peer.c_str());
        return false;
    }
    return LoadStream(ours, label, &decode_ours_.back());
}

bool Bench::Load(const std::string& manifest) {
    const size_t slash = manifest.rfind('/');
    // The slash is kept: "media/list.txt" gives "media/", while a bare "list.txt" gives an empty
    // folder and paths are used as written.
    folder_ = slash == std::string::npos ? "" : manifest.substr(0, slash + 1);
    std::ifstream in(manifest);
    if (!in) {
        std::fprintf(stderr, "qv_peers: cannot read %s\n", manifest.c_str());
        return false;
    }
    std::string line;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, a, b, c;
        // Words that a line lacks stay empty; a blank line leaves `kind` empty, matches no branch
        // and is skipped.
        words >> kind >> a >> b >> c;
        if (kind == "clip") {
            // The comma expression appends an empty entry, then yields it, so the loader fills it
            // in place.
            ok = LoadClip(folder_ + a, &(clips_.emplace_back(), clips_.back()));
            if (!ok)
                std::fprintf(stderr, "qv_peers: cannot read the clip %s%s\n", folder_.c_str(),
                             a.c_str());
        } else if (clips_.empty() && !kind.empty()) {
            std::fprintf(stderr, "qv_peers: %s: a stream before the first clip line\n",
                         manifest.c_str());
            ok = false;
        } else if (kind == "decode")
            ok = AddDecodePair(a, b, c);
        else if (kind == "intra")
            ok = LoadStream(b, a, &(intra_.emplace_back(), intra_.back()));
        else if (kind == "ladder")
            ok = LoadStream(a, a, &(ladder_.emplace_back(), ladder_.back()));
    }
    // Prepare and AddIntraTasks take clips_.front(), which needs at least one clip.
    if (ok && clips_.empty()) {
        std::fprintf(stderr, "qv_peers: the manifest names no clip\n");
        ok = false;
    }
    return ok;
}

bool Bench::Prepare() {
    for (int simd = 0; simd < 2; ++simd) {
        if (!mpeg2_[simd].Load(simd != 0)) {
            std::fprintf(stderr, "qv_peers: libmpeg2: %s\n", mpeg2_[simd].error().c_str());
            return false;
        }
        if (!jpeg_[simd].Load(simd != 0, clips_.front())) {
            std::fprintf(stderr, "qv_peers: libturbojpeg: %s\n", jpeg_[simd].error().c_str());
            return false;
        }
    }
    std::printf("libmpeg2 copies: accel 0x%x (C) and 0x%x (SIMD)\n",
                static_cast<unsigned>(mpeg2_[0].accel()),
                static_cast<unsigned>(mpeg2_[1].accel()));
    return AddDecodeTasks() && AddIntraTasks() && AddColourTasks() && AddLadderTasks();
}

void Bench::Run(int rounds, double seconds_per_task) {
    std::printf("\n%d interleaved rounds of %zu tasks, about %.0f ms each a round\n\n", rounds,
                tasks_.size(), seconds_per_task * 1e3);
    std::fflush(stdout);
    const RoundTimes times = RunRounds(tasks_, rounds, seconds_per_task);
    PrintComparisons(rows_, times, "µs");
    // The ladder gets rounds of its own after the main ones, so its tasks are not interleaved with
    // those above.
    if (ladder_tasks_.empty())
        return;
    std::printf("\nSize ladder: our whole-stream decode and the BGRA step at the best levels "
                "(the continuous clip made at each size), %d interleaved rounds\n\n",
                rounds);
    std::fflush(stdout);
    PrintLadder(ladder_rows_, RunRounds(ladder_tasks_, rounds, seconds_per_task), "1920 x 1080");
}
