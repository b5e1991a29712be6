// The AVI writer's chunks nest as RIFF requires: each list's size covers its
// type and its children exactly, so that readers which walk the file (not
// only the index) find movi's frames and then idx1 right after them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteIo.h"
#include "formats/ContainerWriter.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

std::string Tag(const std::vector<uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

// The top-level chunks of the RIFF body, as "TAG" or "LIST:type", each
// checked to end within the file.
std::vector<std::string> TopLevel(const std::vector<uint8_t>& b, size_t* movi_end,
                                  size_t* idx1_at) {
    std::vector<std::string> tags;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = Le32(b, at + 4);
        std::string tag = Tag(b, at);
        if (tag == "LIST")
            tag += ":" + Tag(b, at + 8);
        if (tag == "LIST:movi")
            *movi_end = at + 8 + size;
        if (tag == "idx1")
            *idx1_at = at;
        tags.push_back(tag);
        EXPECT_LE(at + 8 + size, b.size()) << tag;
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(at, b.size());
    return tags;
}

TEST(AviWriterLayout, ListsCoverTheirChildrenExactly) {
    for (size_t odd : {0u, 1u}) {
        std::vector<uint8_t> file;
        std::unique_ptr<qv::ContainerWriter> writer = qv::CreateAviWriter();
        qv::VideoStreamInfo info;
        info.width = 176;
        info.height = 144;
        ASSERT_TRUE(writer->Open(std::make_unique<qv::MemorySink>(&file), info));
        const std::vector<uint8_t> frame(100 + odd, 0x5a);
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(writer->WriteFrame(frame.data(), frame.size(), n == 0));
        ASSERT_TRUE(writer->Close()) << writer->error();
        ASSERT_GT(file.size(), 12u);
        EXPECT_EQ(Tag(file, 0), "RIFF");
        EXPECT_EQ(Le32(file, 4) + 8, file.size());
        size_t movi_end = 0, idx1_at = 0;
        const std::vector<std::string> tags = TopLevel(file, &movi_end, &idx1_at);
        ASSERT_EQ(tags, (std::vector<std::string>{"LIST:hdrl", "LIST:movi", "idx1"})) << odd;
        EXPECT_EQ(movi_end, idx1_at) << "frames of " << frame.size() << " bytes";
        EXPECT_EQ(Le32(file, idx1_at + 4), 3u * 16);
    }
}

}  // namespace
