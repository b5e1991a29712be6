/*
 * Holds the recipes of the corpus streams and turns them into files. CorpusStreams gives the
 * recipes; EncodeCorpusStream loads each segment's pictures through LoadPictures, codes them with
 * an encoder of its own and gathers frames, MD5s and statistics in an EncodedStream;
 * WriteCorpusStream then puts that on disk. Encoding comes first as a whole, because the IVF
 * header needs the final frame count. The functions that can fail return false and write the
 * reason to *error.
 */
#include "tools/qvenc/Corpus.h"

#include <cstdio>

#include "encoder/Encoder.h"
#include "tools/common/FileSink.h"
#include "tools/qvenc/YuvView.h"

namespace qv {
namespace {

// The non-empty clip name makes LoadPictures read a file, so the scene is left at its defaults.
CorpusSegment Clip(const char* clip, int first, int frames, qvenc::EncoderConfig config) {
    CorpusSegment s;
    s.source.clip = clip;
    s.source.first = first;
    s.frames = frames;
    s.config = config;
    return s;
}

// Leaves source.clip empty, which is what makes LoadPictures draw the scene instead of opening a
// file.
CorpusSegment Synthetic(SyntheticPattern pattern, int width, int height, unsigned seed, int frames,
                        qvenc::EncoderConfig config, std::vector<int> types = {}) {
    CorpusSegment s;
    s.source.scene = SyntheticScene{pattern, width, height, seed};
    s.frames = frames;
    s.config = config;
    s.types = std::move(types);
    return s;
}

// Fields not set here keep EncoderConfig's defaults, so changing a default there can change the
// corpus's bits as well.
qvenc::EncoderConfig Config(int quant, int version) {
    qvenc::EncoderConfig c;
    c.quant = quant;
    c.version = version;
    // The corpus is what the recipes make, bit for bit, with the exhaustive
    // search it was made with.
    c.exhaustive = true;
    return c;
}

// The names become file names in WriteCorpusStream, so two streams must not share one. Each
// segment takes its config by value, so a later change to a local config doesn't reach streams
// already added.
std::vector<CorpusStream> MakeStreams() {
    std::vector<CorpusStream> streams;

    qvenc::EncoderConfig coffee = Config(5, 0);
    // Every second inter picture of the five is disposable.
    coffee.disposable = 2;
    streams.push_back({"coffee_v0",
                       "natural QCIF, escape version 0, disposable pictures, every inter mode",
                       {Clip("coffee_176x144.y4m", 0, 5, coffee)}});

    qvenc::EncoderConfig sweep = Config(16, 1);
    sweep.dquant_sweep = true;
    streams.push_back({"coffee_v1_dquant",
                       "natural QCIF, escape version 1 (both layouts), the quantiser swept "
                       "over 1..31 by DQUANT with both clamps",
                       {Clip("coffee_176x144.y4m", 10, 3, sweep)}});

    qvenc::EncoderConfig rc = Config(10, 1);
    rc.bitrate = 400000;
    streams.push_back({"astronaut_rc",
                       "natural CIF under rate control (DQUANT per row), escape version 1",
                       {Clip("astronaut_352x288.y4m", 0, 2, rc)}});

    streams.push_back({"bands_horizontal",
                       "bands moving sideways by +16 and -15.5 samples: horizontal vectors at "
                       "both limits, wrapped differences",
                       {Synthetic(SyntheticPattern::kHorizontalBands, 64, 64, 3, 4,
                                  Config(8, 0))}});

    streams.push_back({"bands_vertical",
                       "bands moving up and down by 16 and 15.5 samples: vertical vectors at "
                       "both limits; odd custom size",
                       {Synthetic(SyntheticPattern::kVerticalBands, 48, 61, 4, 4,
                                  Config(8, 1))}});

    // A stuffing code goes before every third macroblock and two extra bytes into each picture
    // header. The type list below names all six pictures, so none is left to the encoder's choice.
    qvenc::EncoderConfig odd = Config(6, 0);
    odd.stuffing = 3;
    odd.extra_info = 2;
    streams.push_back(
        {"drift_odd",
         "odd custom size, stuffing in both picture types, extra-information bytes, a picture "
         "without macroblocks, a disposable picture, intra macroblocks in inter pictures",
         {Synthetic(SyntheticPattern::kDrift, 37, 29, 5, 6, odd,
                    {qvenc::kTypeIntra, qvenc::kTypeInter, qvenc::kTypeDisposable,
                     qvenc::kTypeEmpty, qvenc::kTypeInter, qvenc::kTypeInter})}});

    qvenc::EncoderConfig drift_sweep = Config(12, 0);
    drift_sweep.dquant_sweep = true;
    streams.push_back({"drift_dquant",
                       "intra macroblocks in inter pictures with every chroma pattern, with and "
                       "without DQUANT",
                       {Synthetic(SyntheticPattern::kDrift, 64, 48, 11, 6, drift_sweep)}});

    // With 1, every inter picture is disposable; this config serves the three kFlat pictures of
    // the stream below.
    qvenc::EncoderConfig flat = Config(4, 1);
    flat.disposable = 1;
    // Five segments of 2, 3, 2, 2 and 2 pictures make 11 frames, with escape versions 0, 1, 0, 1,
    // 0. The stream's IVF header keeps the first segment's 128x96, and later sizes show in the
    // frames themselves.
    streams.push_back(
        {"sizes",
         "size changes in mid-stream through every size code, both escape versions",
         {Synthetic(SyntheticPattern::kDrift, 128, 96, 6, 2, Config(8, 0)),
          Synthetic(SyntheticPattern::kFlat, 160, 120, 7, 3, flat),
          Synthetic(SyntheticPattern::kDrift, 320, 240, 8, 2, Config(12, 0)),
          Synthetic(SyntheticPattern::kDrift, 300, 20, 9, 2, Config(8, 1)),
          Synthetic(SyntheticPattern::kDrift, 16, 16, 10, 2, Config(3, 0))}});
    return streams;
}

}  // namespace

const std::vector<CorpusStream>& CorpusStreams() {
    // Built once, on the first call; the reference stays valid until the program ends.
    static const std::vector<CorpusStream> streams = MakeStreams();
    return streams;
}

bool LoadPictures(const PictureSource& source, int frames, const std::string& media_dir,
                  std::vector<YuvPicture>* pictures, std::string* error) {
    // Every slot starts as an empty picture, and whatever the vector held before is dropped.
    // frames must be at least 1 for EncodeCorpusStream, which takes the front picture.
    pictures->assign(static_cast<size_t>(frames), YuvPicture{});
    if (source.clip.empty()) {
        // A scene's pictures are made from their index, counted from 0; source.first plays no part
        // here.
        for (int i = 0; i < frames; ++i)
            MakeSyntheticPicture(source.scene, i, &(*pictures)[i]);
        return true;
    }
    Y4mReader reader;
    std::string path = media_dir + "/" + source.clip;
    if (!OpenFileReader(path, &reader, error)) {
        *error = path + ": " + *error;
        return false;
    }
    YuvPicture skipped;
    // The clip is read from its start, and pictures before source.first go to a scratch picture.
    // With first 10 and frames 3, i runs from 0 to 12: 0..9 are skipped and 10..12 fill slots
    // 0..2.
    for (int i = 0; i < source.first + frames; ++i) {
        YuvPicture* target = i < source.first ? &skipped : &(*pictures)[i - source.first];
        if (reader.ReadFrame(target) != Y4mStatus::kOk) {
            *error = path + ": fewer than " + std::to_string(source.first + frames) +
                     " pictures";
            return false;
        }
    }
    return true;
}

bool EncodeCorpusStream(const CorpusStream& stream, const std::string& media_dir,
                        EncodedStream* out, std::string* error) {
    *out = EncodedStream{};
    // Carried from one segment's encoder to the next, so the numbering goes on across a change of
    // size instead of starting again at 0.
    int frame_number = 0;
    for (const CorpusSegment& segment : stream.segments) {
        std::vector<YuvPicture> pictures;
        if (!LoadPictures(segment.source, segment.frames, media_dir, &pictures, error))
            return false;
        const YuvPicture& first = pictures.front();
        // Only the first segment finds no frames yet, so its size and rate describe the whole
        // stream.
        if (out->frames.empty()) {
            out->header.width = static_cast<uint16_t>(first.width);
            out->header.height = static_cast<uint16_t>(first.height);
            out->header.rate = segment.config.rate;
            out->header.scale = segment.config.scale;
        }
        // An encoder is made for one size, taken from the segment's first picture, so each segment
        // gets a new one. Its first picture therefore has no earlier picture to be predicted from.
        qvenc::Encoder encoder(segment.config, first.width, first.height);
        encoder.set_frame_number(frame_number);
        for (int i = 0; i < segment.frames; ++i) {
            int type =
                i < static_cast<int>(segment.types.size()) ? segment.types[i] : qvenc::kTypeAuto;
            std::vector<uint8_t> frame;
            qvenc::FrameResult result;
            encoder.EncodeFrame(ViewOf(pictures[i]), &frame, &result, type);
            // This is a reference to the encoder's own picture, so its MD5 has to be taken before
            // the next EncodeFrame.
            const qvenc::BorderedPicture& recon = encoder.reconstruction();
            FrameMd5Entry entry;
            // The count before the push is the frame's index in the whole stream, not in its
            // segment: in "sizes" the second segment starts at 2.
            entry.frame = static_cast<int>(out->frames.size());
            entry.width = first.width;
            entry.height = first.height;
            entry.type = result.type;
            entry.md5 = PictureMd5(recon.origin(0), recon.luma_stride(), recon.origin(1),
                                   recon.origin(2), recon.chroma_stride(), first.width,
                                   first.height);
            out->frames.push_back(std::move(frame));
            out->md5.push_back(entry);
            out->results.push_back(result);
        }
        // Both values live in the encoder, which is gone at the end of this pass, so they are
        // taken over here.
        out->stats.Add(encoder.stats());
        frame_number = encoder.frame_number();
    }
    out->header.frame_count = static_cast<uint32_t>(out->frames.size());
    return true;
}

bool WriteCorpusStream(const CorpusStream& stream, const EncodedStream& encoded,
                       const std::string& dir, std::string* error) {
    std::string ivf_path = dir + "/" + stream.name + ".ivf";
    IvfWriter writer;
    if (!CreateFileWriter(ivf_path, encoded.header, &writer)) {
        *error = "cannot create " + ivf_path;
        return false;
    }
    for (size_t i = 0; i < encoded.frames.size(); ++i)
        if (!writer.WriteFrame(encoded.frames[i].data(), encoded.frames[i].size(), i)) {
            *error = "cannot write " + ivf_path;
            return false;
        }
    // Closing can fail where the writes did not, since buffered data may reach the disk only now;
    // the result therefore counts.
    if (!writer.Close()) {
        *error = "cannot finish " + ivf_path;
        return false;
    }
    // Written after the IVF file is complete, so a failure from here on leaves that file in place.
    std::string md5_path = dir + "/" + stream.name + ".md5";
    std::FILE* file = std::fopen(md5_path.c_str(), "w");
    if (file == nullptr) {
        *error = "cannot create " + md5_path;
        return false;
    }
    bool ok = true;
    // fprintf stands before "&& ok" so that each entry is still tried after a failure, while one
    // failure keeps ok false to the end.
    for (const FrameMd5Entry& entry : encoded.md5)
        ok = std::fprintf(file, "%s\n", FormatFrameMd5(entry).c_str()) > 0 && ok;
    // fclose also stands first, so the file is closed in any case; it flushes the buffer, so a
    // full disk may show only here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        *error = "cannot write " + md5_path;
    return ok;
}

}  // namespace qv
