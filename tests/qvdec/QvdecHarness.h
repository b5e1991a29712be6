// Runs qvdec in-process, as its command line would, and builds the small
// input files the tests need from real streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvdec_test {

struct RunResult {
    int status = -1;
    std::string log;  // everything qvdec wrote to its message stream
    std::vector<std::string> LogLines() const;
};

RunResult RunQvdec(const std::vector<std::string>& args);

// A command line as qvdec's main gets it: "qvdec", the words, then a null
// entry.
class CommandLine {
public:
    explicit CommandLine(const std::vector<std::string>& args);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

using Frames = std::vector<std::vector<uint8_t>>;

// A fresh path under the test's temporary directory.
std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<std::string> SplitLines(const std::string& text);

// The frames of an IVF file, and its picture size from the file header.
Frames ReadIvfFrames(const std::string& path, int* width = nullptr, int* height = nullptr);
void WriteIvf(const std::string& path, const Frames& frames, int width, int height);
// Frames each preceded by its length (4 bytes, little-endian).
void WriteRaw(const std::string& path, const Frames& frames);

// An intra picture of any size up to 65535 x 65535 (16-bit size fields):
// every macroblock one flat colour, chosen from its number plus `shift`.
std::vector<uint8_t> IntraFrame(int width, int height, int shift = 0);
// Only the picture header of such a frame: decoding it runs out of data.
std::vector<uint8_t> HeaderOnlyFrame(int width, int height);

std::string SamplePath();
// The corpus: streams of tests/streams with their expected per-frame MD5.
struct CorpusStream {
    std::string name;
    std::string stream;
    std::string expected;
};
std::vector<CorpusStream> Corpus();
// The plug-in library of this build.
std::string PluginLibrary();

}  // namespace qvdec_test
