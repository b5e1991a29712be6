// An IVF stream in memory for the container tests: its header, its frames
// and which of them are intra pictures, read from a file; and the same
// frames stored by a container writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteIo.h"
#include "formats/ContainerWriter.h"
#include "formats/Ivf.h"
#include "formats/PictureHeaderInfo.h"
#include "tools/common/FileSink.h"

namespace qvtest {

struct IvfStream {
    qv::IvfHeader header;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<bool> keys;  // intra pictures
};

inline IvfStream ReadIvfStream(const std::string& path) {
    IvfStream s;
    qv::IvfReader reader;
    std::string error;
    EXPECT_TRUE(qv::OpenFileReader(path, &reader, &error)) << path << ": " << error;
    s.header = reader.header();
    std::vector<uint8_t> frame;
    while (reader.ReadFrame(&frame, nullptr) == qv::IvfStatus::kOk) {
        s.frames.push_back(frame);
        s.keys.push_back(qv::ReadPictureHeaderInfo(frame.data(), frame.size()).type == 0);
    }
    return s;
}

// The stream's frames and key flags through format's writer, with info's
// rate and options and the stream header's picture size.
inline std::vector<uint8_t> StoreIvfStream(qv::ContainerFormat format, const IvfStream& s,
                                           qv::VideoStreamInfo info) {
    std::vector<uint8_t> bytes;
    std::unique_ptr<qv::ContainerWriter> writer = qv::CreateContainerWriter(format);
    EXPECT_NE(writer, nullptr);
    if (writer == nullptr)
        return bytes;
    info.width = s.header.width;
    info.height = s.header.height;
    EXPECT_TRUE(writer->Open(std::make_unique<qv::MemorySink>(&bytes), info)) << writer->error();
    for (size_t i = 0; i < s.frames.size(); ++i)
        EXPECT_TRUE(writer->WriteFrame(s.frames[i].data(), s.frames[i].size(), s.keys[i]));
    EXPECT_TRUE(writer->Close()) << writer->error();
    return bytes;
}

}  // namespace qvtest
