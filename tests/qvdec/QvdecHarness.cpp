/*
 * Runs the qvdec program inside the test process and supplies its inputs and expectations. A test
 * builds frames bit by bit or picks a corpus stream, writes them as IVF or raw files under scratch
 * paths, calls RunQvdec, then reads the output files and the captured log back. Problems in the
 * helpers are mostly reported as test failures, but a file that ReadBytes cannot open comes back
 * as empty bytes. A fatal assertion in one of the void writers ends that writer and not the test
 * that called it.
 */
#include "tests/qvdec/QvdecHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "decoder/CodeTables.h"
#include "formats/Ivf.h"
#include "tests/support/BitWriter.h"
#include "tests/support/ScratchDir.h"
#include "tools/common/FileSink.h"
#include "tools/qvdec/Run.h"

namespace qvdec_test {

std::vector<std::string> RunResult::LogLines() const { return SplitLines(log); }

// Builds a writable argv like the one main receives, with the program name first. The pointers
// refer to the strings in words_, so they are collected after the last insertion: growing the
// vector later would move the strings and leave the pointers dangling.
CommandLine::CommandLine(const std::vector<std::string>& args) : words_{"qvdec"} {
    words_.insert(words_.end(), args.begin(), args.end());
    for (std::string& word : words_)
        pointers_.push_back(&word[0]);
    // The closing null is what argv[argc] holds in a real main.
    pointers_.push_back(nullptr);
}

RunResult RunQvdec(const std::vector<std::string>& args) {
    CommandLine command(args);
    RunResult result;
    std::FILE* log = std::tmpfile();
    if (log == nullptr) {
        ADD_FAILURE() << "no temporary file for the log";
        return result;
    }
    result.status = qvdec::Run(command.argc(), command.argv(), log);
    // The log was written through this same stream, and C requires repositioning between writing
    // and reading. Without it the read would also start at the end and find nothing.
    std::rewind(log);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0)
        result.log.append(buffer, n);
    std::fclose(log);
    return result;
}

// The serial number keeps paths apart when tests reuse a name: two calls with out.ivf give
// 1_out.ivf and 2_out.ivf. The file itself is not created.
std::string TempPath(const std::string& name) {
    static int serial = 0;
    return (std::filesystem::path(qvtest::ScratchDir()) / (std::to_string(++serial) + "_" + name))
        .string();
}

// A file that cannot be opened gives the same empty result as an empty file, so a test that cares
// must check for existence itself.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A final newline adds no empty line, but blank lines inside the text are kept. For "a\n\nb\n" the
// result is "a", "" and "b"; empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Frames ReadIvfFrames(const std::string& path, int* width, int* height) {
    Frames frames;
    qv::IvfReader reader;
    std::string error;
    if (!qv::OpenFileReader(path, &reader, &error)) {
        ADD_FAILURE() << error;
        return frames;
    }
    if (width != nullptr)
        *width = reader.header().width;
    if (height != nullptr)
        *height = reader.header().height;
    std::vector<uint8_t> frame;
    // Ends at the first status other than kOk, so the caller gets the frames read up to there,
    // whether the file ended or a frame could not be read.
    while (reader.ReadFrame(&frame, nullptr) == qv::IvfStatus::kOk)
        frames.push_back(frame);
    return frames;
}

void WriteIvf(const std::string& path, const Frames& frames, int width, int height) {
    qv::IvfHeader header;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    qv::IvfWriter writer;
    ASSERT_TRUE(qv::CreateFileWriter(path, header, &writer)) << path;
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(writer.WriteFrame(frames[i].data(), frames[i].size(), i));
    ASSERT_TRUE(writer.Close());
}

void WriteRaw(const std::string& path, const Frames& frames) {
    std::vector<uint8_t> bytes;
    for (const auto& frame : frames) {
        uint32_t size = static_cast<uint32_t>(frame.size());
        // The length goes ahead of each frame as four bytes, lowest first: 300 is 0x12C and is
        // written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    WriteBytes(path, bytes);
}

namespace {

// Leaves the writer unaligned at 74 bits, because macroblock data has to follow the header without
// padding. Callers align once at the end.
void PutHeader(BitWriter& w, int width, int height) {
    w.Put(1, 17).Put(0, 5).Put(0, 8).Put(1, 3);  // start, version 0, TR, size code 1
    w.Put(static_cast<uint32_t>(width), 16).Put(static_cast<uint32_t>(height), 16);
    w.Put(0, 2).Put(0, 1).Put(8, 5).Put(0, 1);  // intra, no deblocking, QP 8, no PEI
}

}  // namespace

std::vector<uint8_t> IntraFrame(int width, int height, int shift) {
    BitWriter w;
    PutHeader(w, width, height);
    // Rounds up so that partly covered macroblocks count: 176 x 144 gives 11 * 9 = 99, and a width
    // of 130 gives 9 columns.
    int count = ((width + 15) / 16) * ((height + 15) / 16);
    for (int mb = 0; mb < count; ++mb) {
        // DC levels 16..115 and 135..234 keep clear of the unused codes 0,
        // 128 and 255.
        uint32_t y = 16 + static_cast<uint32_t>((mb + shift) * 37 % 100);
        w.PutCode(mcbpc_intra, 0).PutCode(cbpy_vlc, 0);  // INTRA, no coefficients
        for (int block = 0; block < 4; ++block)
            w.Put(y, 8);  // INTRADC
        // The two chroma blocks follow the four luma blocks. With shift 0, macroblock 1 has y = 16
        // + 37 = 53 and chroma values 100 and 197. Shifts that differ by a multiple of 100 give
        // the same picture.
        w.Put(100, 8).Put(250 - y, 8);
    }
    return w.Align().Take();
}

// The size can be read from this frame, but the data ends where the first macroblock should begin.
std::vector<uint8_t> HeaderOnlyFrame(int width, int height) {
    BitWriter w;
    PutHeader(w, width, height);
    return w.Align().Take();
}

std::string SamplePath() { return std::string(QV_SOURCE_DIR) + "/samples/astronaut.ivf"; }

std::vector<CorpusStream> Corpus() {
    std::vector<CorpusStream> corpus;
    std::filesystem::path dir = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "streams";
    // With an error code the iterator does not throw for a missing directory. The loop is then
    // skipped and the corpus is empty.
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(dir, code)) {
        if (entry.path().extension() != ".ivf")
            continue;
        CorpusStream s;
        s.name = entry.path().stem().string();
        s.stream = entry.path().string();
        s.expected = entry.path().string() + ".md5";
        // The later extension wins when both files exist, so .framemd5 is preferred to .md5. If
        // neither exists, the name stays the stream's full name plus .md5, as in a.ivf.md5,
        // without a check that it is there.
        for (const char* ext : {".md5", ".framemd5"}) {
            std::filesystem::path candidate = entry.path();
            candidate.replace_extension(ext);
            if (std::filesystem::exists(candidate))
                s.expected = candidate.string();
        }
        corpus.push_back(s);
    }
    // Directory order is unspecified, so sorting by name keeps the order of the corpus the same
    // from run to run.
    std::sort(corpus.begin(), corpus.end(),
              [](const CorpusStream& a, const CorpusStream& b) { return a.name < b.name; });
    return corpus;
}

std::string PluginLibrary() { return QVDEC_TEST_PLUGIN; }

}  // namespace qvdec_test
