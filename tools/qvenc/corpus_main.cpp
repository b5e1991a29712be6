// qvcorpus: writes the conformance corpus (an IVF stream and its per-frame
// MD5 file per recipe) and prints which syntax elements it uses.
//   qvcorpus [MEDIA_DIR] OUT_DIR
// MEDIA_DIR holds the natural clips of the recipes; without it, the clips
// kept in the source tree (tests/media) are used.
#include <cstdio>
#include <string>

#include "tools/qvenc/Corpus.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: qvcorpus [MEDIA_DIR] OUT_DIR\n");
        return 2;
    }
    const std::string media_dir = argc == 3 ? argv[1] : QVCORPUS_MEDIA_DIR;
    const std::string out_dir = argv[argc - 1];
    qvenc::SyntaxStats total;
    for (const qv::CorpusStream& stream : qv::CorpusStreams()) {
        qv::EncodedStream encoded;
        std::string error;
        if (!qv::EncodeCorpusStream(stream, media_dir, &encoded, &error) ||
            !qv::WriteCorpusStream(stream, encoded, out_dir, &error)) {
            std::fprintf(stderr, "qvcorpus: %s: %s\n", stream.name.c_str(), error.c_str());
            return 1;
        }
        size_t bytes = 0;
        for (const auto& frame : encoded.frames)
            bytes += frame.size();
        std::printf("%-18s %2zu frames %7zu bytes  %s\n", stream.name.c_str(),
                    encoded.frames.size(), bytes, stream.about.c_str());
        total.Add(encoded.stats);
    }
    std::printf("%s", total.Report().c_str());
    return 0;
}
