/*
 * Checks the Y4M header parser on bare strings, and the reader and writer through temporary files.
 * ParseY4mHeader either fills an info or gives a reason, so its tests need no file. The file tests
 * produce a file with the writer or from raw bytes, open it, read pictures up to the end or an
 * error, and remove it. The writer has to be closed before the same path is opened for reading.
 * Error texts are checked as well as statuses, since they name the picture at fault.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "formats/Y4m.h"
#include "tools/common/FileSink.h"

namespace {

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same path, so a file must be finished with before the name is used again.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "/" + name + "_" + std::to_string(getpid()) +
           ".y4m";
}

// A fatal assertion here returns only from this helper; the caller goes on and meets the missing
// or short file itself. Binary mode keeps the newlines as single bytes, which the length tests
// count on.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

TEST(Y4mHeader, AcceptsEightBit420) {
    struct Case {
        const char* line;
        int width, height;
        uint32_t rate, scale;
    };
    // Without an F tag the rate is 30:1, and without a C tag the layout is taken as 4:2:0. H may
    // come before W, the X tag does not disturb the parse, and sides of 1 and 4096 are both within
    // range.
    const Case cases[] = {
        {"YUV4MPEG2 W352 H288 F30:1 Ip A1:1 C420jpeg", 352, 288, 30, 1},
        {"YUV4MPEG2 W176 H144 F30000:1001 C420", 176, 144, 30000, 1001},
        {"YUV4MPEG2 H17 W33 C420paldv XYSCSS=420PALDV", 33, 17, 30, 1},
        {"YUV4MPEG2 W1 H1 C420mpeg2 I?", 1, 1, 30, 1},
        {"YUV4MPEG2 W4096 H4096", 4096, 4096, 30, 1},
    };
    for (const Case& c : cases) {
        qv::Y4mInfo info;
        std::string error;
        ASSERT_TRUE(qv::ParseY4mHeader(c.line, &info, &error)) << c.line << ": " << error;
        EXPECT_EQ(info.width, c.width) << c.line;
        EXPECT_EQ(info.height, c.height) << c.line;
        EXPECT_EQ(info.rate, c.rate) << c.line;
        EXPECT_EQ(info.scale, c.scale) << c.line;
    }
}

TEST(Y4mHeader, RefusesOtherLayoutsWithAReason) {
    struct Case {
        const char* line;
        const char* reason;  // part of the message
    };
    // C420p10 begins with the accepted C420, so the tag has to be compared whole: a prefix match
    // would read samples wider than 8 bits as bytes. The sides 0, 4097 and 5000 fall outside 1 to
    // 4096. F30 lacks its second number and F30:0 has a zero there; A10 and A1:0 fail in the same
    // two ways, although A0:0 is accepted as unknown.
    const Case cases[] = {
        {"YUV4MPEG W352 H288", "signature"},
        {"RIFF W352 H288", "signature"},
        {"YUV4MPEG2 W352 H288 C422", "C422"},
        {"YUV4MPEG2 W352 H288 C444", "C444"},
        {"YUV4MPEG2 W352 H288 Cmono", "Cmono"},
        {"YUV4MPEG2 W352 H288 C420p10", "C420p10"},
        {"YUV4MPEG2 W352", "width or height"},
        {"YUV4MPEG2 W0 H16", "outside"},
        {"YUV4MPEG2 W4097 H16", "outside"},
        {"YUV4MPEG2 W16 H5000", "outside"},
        {"YUV4MPEG2 W-5 H16", "width"},
        {"YUV4MPEG2 W16 H16 F30:0", "frame rate"},
        {"YUV4MPEG2 W16 H16 F30", "frame rate"},
        // The tools code whole progressive pictures.
        {"YUV4MPEG2 W16 H16 It", "interlaced pictures ('It') are not taken"},
        {"YUV4MPEG2 W16 H16 Ib", "interlaced pictures ('Ib')"},
        {"YUV4MPEG2 W16 H16 Im", "interlaced pictures ('Im')"},
        {"YUV4MPEG2 W16 H16 A10", "pixel aspect"},
        {"YUV4MPEG2 W16 H16 A1:0", "pixel aspect"},
    };
    for (const Case& c : cases) {
        qv::Y4mInfo info;
        std::string error;
        EXPECT_FALSE(qv::ParseY4mHeader(c.line, &info, &error)) << c.line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.line << ": " << error;
    }
}

// The pixel aspect ratio is read (0:0 for unknown, 1:1 when absent) and
// written back as it was.
TEST(Y4mHeader, PixelAspectIsKept) {
    struct Case {
        const char* line;
        uint32_t num, den;
    };
    const Case cases[] = {
        {"YUV4MPEG2 W16 H16 A10:11", 10, 11},
        {"YUV4MPEG2 W16 H16 A0:0", 0, 0},
        {"YUV4MPEG2 W16 H16", 1, 1},
    };
    for (const Case& c : cases) {
        qv::Y4mInfo info;
        std::string error;
        ASSERT_TRUE(qv::ParseY4mHeader(c.line, &info, &error)) << c.line << ": " << error;
        EXPECT_EQ(info.aspect_num, c.num) << c.line;
        EXPECT_EQ(info.aspect_den, c.den) << c.line;
        const std::string path = TempPath("aspect");
        {
            // The inner scope ends the writer's life before the file is read, and the explicit
            // Close lets a late write error fail the test. No picture is written, so opening must
            // succeed on a file without frames.
            qv::Y4mWriter writer;
            ASSERT_TRUE(qv::CreateFileWriter(path, info, &writer));
            ASSERT_TRUE(writer.Close());
        }
        qv::Y4mReader reader;
        ASSERT_TRUE(qv::OpenFileReader(path, &reader, &error)) << error;
        EXPECT_EQ(reader.info().aspect_num, c.num) << c.line;
        EXPECT_EQ(reader.info().aspect_den, c.den) << c.line;
        std::remove(path.c_str());
    }
}

TEST(Y4mFile, WriterAndReaderRoundTripAwkwardSizes) {
    // 1x1 still needs one sample in each chroma plane, 33x17 is odd both ways, and 16x16 is the
    // even case.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{33, 17}, std::pair{16, 16}}) {
        const std::string path = TempPath("roundtrip");
        qv::Y4mInfo info;
        info.width = w;
        info.height = h;
        // 25:2 differs from the default 30:1, so a rate lost on the way cannot pass unnoticed.
        info.rate = 25;
        info.scale = 2;
        qv::YuvPicture pictures[2];
        for (int n = 0; n < 2; ++n) {
            pictures[n].Allocate(w, h);
            // Adding n makes the two pictures differ, which exposes a reader that gives the same
            // one twice. The planes use different factors and starting values, so swapped chroma
            // shows as well.
            for (size_t i = 0; i < pictures[n].y.size(); ++i)
                pictures[n].y[i] = static_cast<uint8_t>(i * 7 + n);
            for (size_t i = 0; i < pictures[n].u.size(); ++i) {
                pictures[n].u[i] = static_cast<uint8_t>(i * 3 + 100 + n);
                pictures[n].v[i] = static_cast<uint8_t>(i * 5 + 200 + n);
            }
        }
        {
            qv::Y4mWriter writer;
            ASSERT_TRUE(qv::CreateFileWriter(path, info, &writer));
            ASSERT_TRUE(writer.WriteFrame(pictures[0]));
            ASSERT_TRUE(writer.WriteFrame(pictures[1]));
            ASSERT_TRUE(writer.Close());
        }
        qv::Y4mReader reader;
        std::string error;
        ASSERT_TRUE(qv::OpenFileReader(path, &reader, &error)) << error;
        EXPECT_EQ(reader.info().width, w);
        EXPECT_EQ(reader.info().height, h);
        EXPECT_EQ(reader.info().rate, 25u);
        EXPECT_EQ(reader.info().scale, 2u);
        qv::YuvPicture got;
        for (int n = 0; n < 2; ++n) {
            ASSERT_EQ(reader.ReadFrame(&got), qv::Y4mStatus::kOk) << reader.error();
            // Chroma sides are rounded up: 33x17 gives 17 * 9 = 153 samples, where plain halving
            // would give 16 * 8 = 128.
            EXPECT_EQ(got.u.size(), static_cast<size_t>(((w + 1) / 2) * ((h + 1) / 2)));
            EXPECT_EQ(got.y, pictures[n].y);
            EXPECT_EQ(got.u, pictures[n].u);
            EXPECT_EQ(got.v, pictures[n].v);
        }
        // A file that stops right after a whole picture gives kEnd and not an error.
        EXPECT_EQ(reader.ReadFrame(&got), qv::Y4mStatus::kEnd);
        std::remove(path.c_str());
    }
}

TEST(Y4mFile, ReaderChecksFrames) {
    // 2x2 pictures: 4 luma + 1 + 1 chroma bytes.
    struct Case {
        const char* name;
        std::string body;
        qv::Y4mStatus first;
    };
    const std::string pixels = "abcdef";
    // Parameters may follow FRAME after a space, but FRAMES is refused, so matching the first five
    // letters is not enough. A header with nothing after it is a valid file that ends at once.
    const Case cases[] = {
        {"frame parameters are accepted", "FRAME Ixyz\n" + pixels, qv::Y4mStatus::kOk},
        {"truncated picture", "FRAME\nabcd", qv::Y4mStatus::kError},
        {"bad frame marker", "FRAMES\n" + pixels, qv::Y4mStatus::kError},
        {"no frames", "", qv::Y4mStatus::kEnd},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("frames");
        WriteFile(path, "YUV4MPEG2 W2 H2 C420\n" + c.body);
        qv::Y4mReader reader;
        std::string error;
        ASSERT_TRUE(qv::OpenFileReader(path, &reader, &error)) << c.name;
        qv::YuvPicture picture;
        EXPECT_EQ(reader.ReadFrame(&picture), c.first) << c.name;
        if (c.first == qv::Y4mStatus::kOk) {
            // The planes are joined in file order, so "abcd", "e" and "f" must give back the
            // body's six bytes.
            EXPECT_EQ(std::string(picture.y.begin(), picture.y.end()) +
                          std::string(picture.u.begin(), picture.u.end()) +
                          std::string(picture.v.begin(), picture.v.end()),
                      pixels);
        }
        if (c.first == qv::Y4mStatus::kError) {
            // Messages count pictures from 0.
            EXPECT_NE(reader.error().find("frame 0"), std::string::npos) << reader.error();
        }
        std::remove(path.c_str());
    }
}

// A picture whose data is longer than its size needs (rows padded to a
// stride) or shorter is named with both lengths: the first picture before
// it is given out, a later one when the next is asked for.
TEST(Y4mFile, ReaderNamesPicturesOfTheWrongLength) {
    // 2x2 pictures: 4 luma + 1 + 1 chroma bytes.
    struct Case {
        const char* name;
        std::string body;
        int good;  // pictures given before the error
        const char* says;
    };
    const std::string pixels = "abcdef";
    // A wrong length shows only when the reader looks for what follows the picture. The first
    // picture is checked before it is given, so padding there, or a bad marker after it, leaves
    // good at 0. When the second one is padded, both are given and the third read fails, naming
    // frame 1 with 6 + 1 = 7 bytes. A short picture cannot be given at all, so good is 1 there.
    const Case cases[] = {
        {"every picture padded", "FRAME\n" + pixels + "xy" + "FRAME\n" + pixels + "xy", 0,
         "frame 0 holds 8 bytes of picture data where a 2x2 4:2:0 picture takes 6 (Y4M rows "
         "are packed"},
        {"one picture, longer", "FRAME\n" + pixels + "xyz", 0, "frame 0 holds 9 bytes"},
        {"the second picture padded",
         "FRAME\n" + pixels + "FRAME\n" + pixels + "x" + "FRAME\n" + pixels, 2,
         "frame 1 holds 7 bytes"},
        {"the second picture short", "FRAME\n" + pixels + "FRAME\nabc", 1,
         "frame 1 holds 3 bytes of picture data where a 2x2 4:2:0 picture takes 6 (the file "
         "ends inside it)"},
        {"a bad header after a good picture", "FRAME\n" + pixels + "FRAMES\n" + pixels, 0,
         "bad frame header at frame 1"},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("lengths");
        WriteFile(path, "YUV4MPEG2 W2 H2 C420\n" + c.body);
        qv::Y4mReader reader;
        std::string error;
        // Opening must succeed for each of these bodies; the trouble is reported by ReadFrame.
        ASSERT_TRUE(qv::OpenFileReader(path, &reader, &error)) << c.name;
        qv::YuvPicture picture;
        for (int i = 0; i < c.good; ++i)
            EXPECT_EQ(reader.ReadFrame(&picture), qv::Y4mStatus::kOk) << c.name << ": " << reader.error();
        EXPECT_EQ(reader.ReadFrame(&picture), qv::Y4mStatus::kError) << c.name;
        EXPECT_NE(reader.error().find(c.says), std::string::npos) << c.name << ": " << reader.error();
        std::remove(path.c_str());
    }
}

TEST(Y4mFile, OpenReportsMissingFileAndBadHeader) {
    qv::Y4mReader missing;
    std::string error;
    EXPECT_FALSE(qv::OpenFileReader("/nonexistent/dir/file.y4m", &missing, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    const std::string path = TempPath("badheader");
    WriteFile(path, "YUV4MPEG2 W16 H16 C444\nFRAME\n");
    qv::Y4mReader reader;
    EXPECT_FALSE(qv::OpenFileReader(path, &reader, &error));
    // The reason must name the refused layout, just as it does when the header line is parsed on
    // its own.
    EXPECT_NE(error.find("C444"), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace
