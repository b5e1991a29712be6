// The conformance corpus in tests/streams: every stream decodes, through the
// decompress context, to the per-frame MD5s of its .md5 file; and the corpus
// is exactly what the recipes make, which together use every syntax element.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "formats/FrameMd5.h"
#include "formats/Ivf.h"
#include "tests/support/CpuLevels.h"
#include "tools/common/FileSink.h"
#include "tools/qvenc/ContextDecoder.h"
#include "tools/qvenc/Corpus.h"

namespace {

namespace fs = std::filesystem;

// Returns the stream names without directory or extension. Directory iteration has no specified
// order, so sorting keeps the order of checks and failure messages the same on each machine.
std::vector<std::string> StreamNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(QV_STREAMS_DIR))
        if (entry.path().extension() == ".ivf")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty list rather than an error, so callers compare the
// number of lines with the number of frames to notice it.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Appends to frames without clearing it, so callers pass an empty vector. It returns false with
// error set when the file does not open or a frame cannot be read; in the second case the header
// and the frames read so far stay filled in.
bool ReadStream(const std::string& path, qv::IvfHeader* header,
                std::vector<std::vector<uint8_t>>* frames, std::string* error) {
    qv::IvfReader reader;
    if (!qv::OpenFileReader(path, &reader, error))
        return false;
    *header = reader.header();
    std::vector<uint8_t> frame;
    for (;;) {
        qv::IvfStatus status = reader.ReadFrame(&frame, nullptr);
        if (status == qv::IvfStatus::kEnd)
            return true;
        if (status == qv::IvfStatus::kError) {
            *error = reader.error();
            return false;
        }
        // Stores a copy, because the same buffer is handed to the reader again for the next frame.
        frames->push_back(frame);
    }
}

// At every kernel level the machine has, through the internal mask.
class CorpusAtLevel : public ::testing::TestWithParam<CpuLevel_t> {};

TEST_P(CorpusAtLevel, EveryStreamDecodesToItsMd5File) {
    // Declared before the decoders so that it is in force when they are created and, by reverse
    // destruction order, is released after they are gone.
    const ScopedCpuMask level(GetParam().flags);
    const std::vector<std::string> names = StreamNames();
    // With no streams the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        const std::string base = std::string(QV_STREAMS_DIR) + "/" + name;
        qv::IvfHeader header;
        std::vector<std::vector<uint8_t>> frames;
        std::string error;
        ASSERT_TRUE(ReadStream(base + ".ivf", &header, &frames, &error)) << name << ": " << error;
        const std::vector<std::string> expected = ReadLines(base + ".md5");
        // Fatal on a mismatch, because the frame loop indexes expected with the frame number and
        // would run past its end if lines were missing.
        ASSERT_EQ(expected.size(), frames.size()) << name;
        EXPECT_EQ(header.frame_count, frames.size()) << name;
        // A new decoder for each stream keeps pictures of one stream from serving as references in
        // the next. Within a stream the same decoder takes the frames in file order, since inter
        // pictures depend on what was decoded before them.
        qv::ContextDecoder decoder;
        ASSERT_TRUE(decoder.ok());
        for (size_t i = 0; i < frames.size(); ++i) {
            qv::DecodedFrame d = decoder.Decode(frames[i].data(), frames[i].size());
            qv::FrameMd5Entry got;
            got.frame = static_cast<int>(i);
            got.status = std::to_string(d.status);
            got.width = d.width;
            got.height = d.height;
            got.type = d.type;
            // A frame that fails to decode gets "-" and its planes are not read. The status is
            // part of the entry too, so a failure recorded in the .md5 file is compared as
            // strictly as a picture.
            got.md5 = d.status != 0 ? "-"
                                    : qv::PictureMd5(d.planes[0], d.luma_stride, d.planes[1],
                                                     d.planes[2], d.chroma_stride, d.width,
                                                     d.height);
            // Compares the formatted text, so frame number, status, size, type and digest are
            // checked together, as is the layout of the line.
            EXPECT_EQ(qv::FormatFrameMd5(got), expected[i]) << name;
        }
    }
}

// Runs the suite once for each available level and uses the level's name as the suffix, so a
// failure shows which kernels produced it.
INSTANTIATE_TEST_SUITE_P(Levels, CorpusAtLevel, ::testing::ValuesIn(AvailableCpuLevels()),
                         [](const ::testing::TestParamInfo<CpuLevel_t>& param) {
                             return std::string(param.param.name);
                         });

TEST(Corpus, Md5FilesAreWellFormedAndTheCorpusIsSmall) {
    uintmax_t total = 0;
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(QV_STREAMS_DIR)) {
        total += entry.file_size();
        files.insert(entry.path().filename().string());
    }
    // The limit is 2 MiB, 2097152 bytes, counted over every entry in the directory and not just
    // the streams.
    EXPECT_LT(total, 2u << 20);
    for (const std::string& name : StreamNames()) {
        EXPECT_EQ(files.count(name + ".md5"), 1u) << name;
        const std::vector<std::string> lines =
            ReadLines(std::string(QV_STREAMS_DIR) + "/" + name + ".md5");
        // Entries must be numbered from 0 without gaps or repeats, because the decoding test pairs
        // line i with frame i.
        for (size_t i = 0; i < lines.size(); ++i) {
            qv::FrameMd5Entry entry;
            ASSERT_TRUE(qv::ParseFrameMd5(lines[i], &entry)) << name << ": " << lines[i];
            EXPECT_EQ(entry.frame, static_cast<int>(i)) << name;
        }
    }
}

// Regenerates the corpus from its recipes: the stored streams must be byte
// for byte what the encoder makes (so the encoder's record of the syntax it
// wrote describes them), and that record must show every element in use.
TEST(Corpus, RecipesMakeTheStoredStreamsAndCoverTheSyntax) {
    std::vector<std::string> recipe_names;
    // Sums the syntax counts of all recipes: an element need not occur in each stream, but it must
    // occur in at least one.
    qvenc::SyntaxStats total;
    bool size_change = false;
    for (const qv::CorpusStream& stream : qv::CorpusStreams()) {
        recipe_names.push_back(stream.name);
        qv::EncodedStream encoded;
        std::string error;
        ASSERT_TRUE(qv::EncodeCorpusStream(stream, QV_MEDIA_DIR, &encoded, &error)) << error;
        const std::string base = std::string(QV_STREAMS_DIR) + "/" + stream.name;
        qv::IvfHeader header;
        std::vector<std::vector<uint8_t>> frames;
        ASSERT_TRUE(ReadStream(base + ".ivf", &header, &frames, &error))
            << stream.name << ": " << error << " (run qvcorpus to remake the corpus)";
        // Equal counts are required before the loop, which uses one index for both lists.
        ASSERT_EQ(frames.size(), encoded.frames.size()) << stream.name;
        // The whole byte vectors are compared inside EXPECT_TRUE, so a mismatch reports the stream
        // and frame and does not dump the coded bytes.
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(frames[i] == encoded.frames[i]) << stream.name << " frame " << i;
        const std::vector<std::string> lines = ReadLines(base + ".md5");
        ASSERT_EQ(lines.size(), encoded.md5.size()) << stream.name;
        // Collected afresh for each stream, so more than one entry means that the picture size
        // changed inside a stream. Two streams of different but constant sizes do not count.
        std::set<std::pair<int, int>> sizes;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i], qv::FormatFrameMd5(encoded.md5[i])) << stream.name;
            sizes.insert({encoded.md5[i].width, encoded.md5[i].height});
        }
        size_change = size_change || sizes.size() > 1;
        total.Add(encoded.stats);
    }
    const std::vector<std::string> stored = StreamNames();
    for (const std::string& name : recipe_names)
        EXPECT_TRUE(std::find(stored.begin(), stored.end(), name) != stored.end()) << name;
    EXPECT_TRUE(size_change);

    // A zero count here means that no recipe exercises the element, so the decoding test would not
    // notice if its handling broke. The loops below ask the same of the individual code symbols.
    for (int e = 0; e < qvenc::kSynElementCount; ++e)
        EXPECT_GT(total.element[e], 0u) << qvenc::SyntaxElementName(e) << " never written";
    for (int s = 0; s < 9; ++s)
        EXPECT_GT(total.mcbpc_intra[s], 0u) << "MCBPC (intra) symbol " << s;
    for (int s = 0; s < 21; ++s)
        EXPECT_GT(total.mcbpc_inter[s], 0u) << "MCBPC (inter) symbol " << s;
    for (int s = 0; s < 16; ++s)
        EXPECT_GT(total.cbpy[s], 0u) << "CBPY symbol " << s;
    EXPECT_GT(total.tcoef[102], 0u);
    // The index is the difference plus 32, so -32 lands at 0 and 31 at 63. These two checks make
    // sure that both ends of the range are written.
    EXPECT_GT(total.mvd[0], 0u);   // difference -32
    EXPECT_GT(total.mvd[63], 0u);  // difference 31
    std::printf("%s", total.Report().c_str());
}

}  // namespace
