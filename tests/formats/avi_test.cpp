// AVI written by the formats library reads back through its reader: the
// same frames, sizes, times and key flags, for frames of odd and even sizes
// (odd ones are padded inside movi).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/ByteIo.h"
#include "formats/Container.h"
#include "formats/ContainerWriter.h"

namespace {

TEST(Avi, WrittenFramesReadBack) {
    const std::vector<size_t> sizes = {4157, 543, 444, 1, 0, 516};
    std::vector<uint8_t> file;
    auto writer = qv::CreateAviWriter();
    qv::VideoStreamInfo info;
    info.width = 176;
    info.height = 144;
    ASSERT_TRUE(writer->Open(std::make_unique<qv::MemorySink>(&file), info)) << writer->error();
    for (size_t n = 0; n < sizes.size(); ++n) {
        const std::vector<uint8_t> frame(sizes[n], static_cast<uint8_t>(n + 1));
        ASSERT_TRUE(writer->WriteFrame(frame.data(), frame.size(), n == 0)) << writer->error();
    }
    ASSERT_TRUE(writer->Close()) << writer->error();

    qv::Demuxed demuxed;
    std::string error;
    ASSERT_EQ(qv::SniffFileKind(file.data(), file.size()), qv::FileKind::kAvi);
    ASSERT_TRUE(qv::DemuxAvi(file.data(), file.size(), &demuxed, &error)) << error;
    ASSERT_EQ(demuxed.tracks.size(), 1u);
    const qv::ContainerTrack& track = demuxed.tracks[0];
    EXPECT_EQ(track.width, 176);
    EXPECT_EQ(track.height, 144);
    ASSERT_EQ(track.frames.size(), sizes.size());
    for (size_t n = 0; n < sizes.size(); ++n) {
        const qv::ContainerFrame& f = track.frames[n];
        EXPECT_EQ(f.size, sizes[n]) << n;
        EXPECT_EQ(f.key, n == 0) << n;
        EXPECT_EQ(f.time, static_cast<int64_t>(n)) << n;
        ASSERT_LE(f.offset + f.size, file.size());
        for (size_t i = 0; i < f.size; ++i)
            ASSERT_EQ(file[f.offset + i], n + 1) << n;
    }
}

}  // namespace
