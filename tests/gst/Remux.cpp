/*
 * Reads a whole IVF file into memory, marks its key frames and wraps the frames in the container
 * that the output name asks for. The result is built in memory as well and goes to disk in one
 * write at the end, so a failure before that leaves the output path untouched.
 */
#include "tests/gst/Remux.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "formats/ByteIo.h"
#include "formats/ContainerWriter.h"
#include "formats/Ivf.h"
#include "formats/PictureHeaderInfo.h"
#include "tests/support/Mp4Fixture.h"

namespace qvgst_test {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        *error = "cannot write " + path;
    return static_cast<bool>(out);
}

std::string Extension(const std::string& path) {
    // "a.mkv" gives "mkv" and a name without a dot gives "". Case is kept, so "MP4" does not match
    // "mp4" below.
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? "" : path.substr(dot + 1);
}

bool Fail(const std::string& why, std::string* error) {
    *error = why;
    return false;
}

}  // namespace

bool RemuxIvf(const std::string& in, const std::string& out, std::string* error) {
    qv::IvfReader reader;
    if (!reader.Open(std::make_unique<qv::MemorySource>(ReadAll(in))))
        return Fail(in + ": " + reader.error(), error);
    std::vector<qvtest::Mp4Frame> frames;
    qvtest::Mp4Frame frame;
    uint64_t timestamp = 0;
    while (reader.ReadFrame(&frame.bytes, &timestamp) == qv::IvfStatus::kOk) {
        frame.key = qv::ReadPictureHeaderInfo(frame.bytes.data(), frame.bytes.size()).type == 0;
        // The frame is copied, since the next read fills the same object again. Its timestamp goes
        // no further: the writers get only the stream's rate and scale.
        frames.push_back(frame);
    }
    const qv::IvfHeader& header = reader.header();
    const std::string extension = Extension(out);
    std::vector<uint8_t> bytes;
    if (extension == "mp4")
        return WriteAll(
            out, qvtest::MakeMp4(header.width, header.height, header.rate, header.scale, frames),
            error);
    qv::ContainerFormat format;
    if (!qv::ContainerFormatFromName(extension, &format))
        return Fail("no writer for ." + extension, error);
    std::unique_ptr<qv::ContainerWriter> writer = qv::CreateContainerWriter(format);
    // A null writer means that the format's name is known but this build cannot write it.
    if (!writer)
        return Fail("this build has no ." + extension + " writer", error);
    qv::VideoStreamInfo info;
    info.width = header.width;
    info.height = header.height;
    info.rate = header.rate;
    info.scale = header.scale;
    // The sink writes into bytes, which is declared before the writer and so outlives it.
    bool done = writer->Open(std::make_unique<qv::MemorySink>(&bytes), info);
    for (const qvtest::Mp4Frame& f : frames)
        done = done && writer->WriteFrame(f.bytes.data(), f.bytes.size(), f.key);
    // After the first failure no further writer call is made, Close included, so error() is asked
    // right after the call that failed.
    done = done && writer->Close();
    if (!done)
        return Fail(writer->error(), error);
    return WriteAll(out, bytes, error);
}

}  // namespace qvgst_test
