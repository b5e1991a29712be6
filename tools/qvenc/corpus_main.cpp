// qvcorpus: writes the conformance corpus (an IVF stream and its per-frame
// MD5 file per recipe) and prints which syntax elements it uses.
//   qvcorpus MEDIA_DIR OUT_DIR
#include <cstdio>
#include <string>

#include "tools/qvenc/Corpus.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvcorpus MEDIA_DIR OUT_DIR\n");
        return 2;
    }
    qv::SyntaxStats total;
    for (const qv::CorpusStream& stream : qv::CorpusStreams()) {
        qv::EncodedStream encoded;
        std::string error;
        if (!qv::EncodeCorpusStream(stream, argv[1], &encoded, &error) ||
            !qv::WriteCorpusStream(stream, encoded, argv[2], &error)) {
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
