/*
 * Gathers hand-built streams and IVF files from disk into one ordered corpus, and picks how far
 * the sweeps go through it. A single sorted file list feeds both the names and the loads, so a
 * name handed out for a test parameter leads back to its stream later. Nothing is kept between
 * calls: each one scans the directories and builds the hand-built streams afresh.
 */
#include "tests/robustness/StreamCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/Ivf.h"
#include "tests/robustness/HandBuiltFrames.h"
#include "tools/common/FileSink.h"

namespace qvtest {

namespace {

std::vector<std::string> IvfFilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> paths;
    std::error_code ec;
    // With the error code overload a missing directory gives an empty list, not an exception.
    if (!std::filesystem::is_directory(dir, ec))
        return paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".ivf")
            paths.push_back(entry.path().string());
    // Directory iteration order is unspecified; sorting keeps names and streams in the same order
    // on every run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

bool ReadIvfStream(const std::string& path, Stream* stream, std::string* error) {
    qv::IvfReader reader;
    if (!qv::OpenFileReader(path, &reader, error))
        return false;
    stream->name = std::filesystem::path(path).stem().string();
    stream->width = reader.header().width;
    stream->height = reader.header().height;
    Frame frame;
    uint64_t timestamp = 0;
    qv::IvfStatus status;
    // Any status but kOk ends the loop, and only kError counts as failure. Frames read before an
    // error stay in the stream, so callers must drop it on false.
    while ((status = reader.ReadFrame(&frame, &timestamp)) == qv::IvfStatus::kOk)
        stream->frames.push_back(frame);
    if (status == qv::IvfStatus::kError) {
        *error = reader.error();
        return false;
    }
    return true;
}

namespace {

struct IvfFile {
    std::string path;
    bool sample;
};

std::vector<IvfFile> CorpusIvfFiles() {
    std::vector<IvfFile> files;
    const std::filesystem::path root = QV_SOURCE_DIR;
    for (const std::string& path : IvfFilesIn(root / "tests/streams"))
        files.push_back({path, false});
    for (const std::string& path : IvfFilesIn(root / "samples"))
        files.push_back({path, true});
    return files;
}

std::vector<Stream> HandBuiltStreams() {
    std::vector<Stream> streams;
    streams.push_back(HandBuiltStream(176, 144, "hand_qcif"));
    streams.push_back(HandBuiltStream(40, 24, "hand_40x24"));
    streams.push_back(SizeChangingStream());
    return streams;
}

bool ReadCorpusFile(const IvfFile& file, Stream* stream) {
    std::string error;
    if (!ReadIvfStream(file.path, stream, &error)) {
        // A non-fatal failure: the test is marked failed, yet the remaining files still load.
        ADD_FAILURE() << file.path << ": " << error;
        return false;
    }
    stream->sample = file.sample;
    return true;
}

}  // namespace

std::vector<Stream> LoadIvfStreams() {
    std::vector<Stream> streams;
    for (const IvfFile& file : CorpusIvfFiles()) {
        Stream s;
        if (ReadCorpusFile(file, &s))
            streams.push_back(std::move(s));
    }
    return streams;
}

std::vector<Stream> LoadCorpus() {
    std::vector<Stream> streams = HandBuiltStreams();
    for (Stream& s : LoadIvfStreams())
        streams.push_back(std::move(s));
    return streams;
}

// Opens no stream file, so it can run while test parameters are registered, before there is a test
// to take a failure.
std::vector<std::string> CorpusStreamNames() {
    std::vector<std::string> names;
    for (const Stream& s : HandBuiltStreams())
        names.push_back(s.name);
    for (const IvfFile& file : CorpusIvfFiles())
        names.push_back(std::filesystem::path(file.path).stem().string());
    return names;
}

bool LoadCorpusStream(const std::string& name, Stream* stream) {
    for (Stream& s : HandBuiltStreams()) {
        if (s.name == name) {
            *stream = std::move(s);
            return true;
        }
    }
    for (const IvfFile& file : CorpusIvfFiles())
        if (std::filesystem::path(file.path).stem().string() == name)
            return ReadCorpusFile(file, stream);
    return false;
}

SweepBounds GetSweepBounds() {
    // The largest size_t, so std::min with a frame count or size leaves that value unchanged.
    constexpr size_t kAll = static_cast<size_t>(-1);
    const SweepBounds full{kAll, kAll, 2, kAll};
    // Flips per stream reach at most 2 * 1024 * 8 = 16384 here, and 1 * 512 * 8 = 4096 in quick.
    const SweepBounds native{kAll, 8, 2, 1024};
    const SweepBounds quick{2, 1, 1, 512};
    const char* mode = std::getenv("QV_SWEEP");
    if (mode != nullptr && std::strcmp(mode, "full") == 0)
        return full;
    if (mode != nullptr && std::strcmp(mode, "quick") == 0)
        return quick;
    // Reached when QV_SWEEP is unset or holds another word; an explicit full therefore also holds
    // on 32-bit builds.
    return sizeof(void*) == 4 ? quick : native;
}

}  // namespace qvtest
