// The conformance corpus: the recipes of a few small streams that together
// use every syntax element the decoder reads, and the means to (re)make them.
// Each stream's expected per-frame MD5s come from the encoder's
// reconstruction, which the round-trip tests hold equal to the decoder's
// output.
#pragma once

#include <string>
#include <vector>

#include "encoder/StreamEncoder.h"
#include "encoder/SyntaxStats.h"
#include "formats/FrameMd5.h"
#include "formats/Ivf.h"
#include "tools/qvenc/SyntheticSource.h"

namespace qv {

// Where a segment's pictures come from: a clip of the media directory, or a
// synthetic scene when `clip` is empty.
struct PictureSource {
    std::string clip;
    int first = 0;  // first picture of the clip used
    SyntheticScene scene;
};

// Pictures of one size coded by one encoder; a stream of several segments
// changes size (or escape version) in mid-stream.
struct CorpusSegment {
    PictureSource source;
    int frames = 1;
    qvenc::EncoderConfig config;
    std::vector<int> types;  // forced picture types; kTypeAuto beyond its end
};

struct CorpusStream {
    std::string name;
    std::string about;
    std::vector<CorpusSegment> segments;
};

const std::vector<CorpusStream>& CorpusStreams();

struct EncodedStream {
    IvfHeader header;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<FrameMd5Entry> md5;
    std::vector<qvenc::FrameResult> results;
    qvenc::SyntaxStats stats;
};

// Reads the pictures of one segment (clips from media_dir).
bool LoadPictures(const PictureSource& source, int frames, const std::string& media_dir,
                  std::vector<YuvPicture>* pictures, std::string* error);

bool EncodeCorpusStream(const CorpusStream& stream, const std::string& media_dir,
                        EncodedStream* out, std::string* error);

// Writes <dir>/<name>.ivf and <dir>/<name>.md5.
bool WriteCorpusStream(const CorpusStream& stream, const EncodedStream& encoded,
                       const std::string& dir, std::string* error);

}  // namespace qv
