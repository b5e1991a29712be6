// qv_gst_y4m_check GST.y4m EXPECTED.framemd5
//
// Checks that the pictures y4menc wrote after a GStreamer pipeline are the
// decoded pictures of a per-frame MD5 file (as `qvdec --muxer framemd5`
// writes it): one picture for every frame of status 0, in order, at that
// frame's own size, and nothing after them. y4menc keeps its first header
// when the picture size changes, so every picture is read at the size the
// MD5 file gives, not the header's; and it writes pictures of odd sizes in
// GStreamer's padded buffer layout, so only the visible samples are
// compared. Exit status 0 when they all match.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/FrameMd5.h"

namespace {

int RoundUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// Where a picture's planes lie within one Y4M frame of the file.
struct Layout {
    int luma_stride = 0;
    int chroma_stride = 0;
    size_t luma_bytes = 0;    // Y plane, padding rows included
    size_t chroma_bytes = 0;  // each of U and V
    size_t frame_bytes() const { return luma_bytes + 2 * chroma_bytes; }
};

// Planes packed to the visible size, as the Y4M format has them.
Layout PackedLayout(int width, int height) {
    Layout layout;
    layout.luma_stride = width;
    layout.chroma_stride = (width + 1) / 2;
    layout.luma_bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    layout.chroma_bytes =
        static_cast<size_t>(layout.chroma_stride) * static_cast<size_t>((height + 1) / 2);
    return layout;
}

// GStreamer's default I420 buffer: rows padded to 4 bytes, the Y plane to an
// even number of rows. y4menc may write such buffers as they are.
Layout GStreamerLayout(int width, int height) {
    Layout layout;
    layout.luma_stride = RoundUp(width, 4);
    layout.chroma_stride = RoundUp(RoundUp(width, 2) / 2, 4);
    layout.luma_bytes =
        static_cast<size_t>(layout.luma_stride) * static_cast<size_t>(RoundUp(height, 2));
    layout.chroma_bytes =
        static_cast<size_t>(layout.chroma_stride) * static_cast<size_t>(RoundUp(height, 2) / 2);
    return layout;
}

// The data of one frame start at `at` after its FRAME line; a layout fits when
// the next FRAME line, or the end of the file, follows right after it.
bool Fits(const std::string& file, size_t at, const Layout& layout) {
    size_t end = at + layout.frame_bytes();
    return end == file.size() || (end < file.size() && file.compare(end, 6, "FRAME\n") == 0);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "qv_gst_y4m_check: %s\n", why.c_str());
    return 1;
}

// Checks the picture at *at against `entry` and moves *at past it.
bool CheckPicture(const std::string& file, size_t* at, const qv::FrameMd5Entry& entry,
                  std::string* why) {
    if (file.compare(*at, 6, "FRAME\n") != 0) {
        *why = "missing";
        return false;
    }
    size_t data = *at + 6;
    Layout layout = GStreamerLayout(entry.width, entry.height);
    if (!Fits(file, data, layout))
        layout = PackedLayout(entry.width, entry.height);
    if (!Fits(file, data, layout)) {
        *why = "no picture of " + std::to_string(entry.width) + "x" + std::to_string(entry.height);
        return false;
    }
    const auto* y = reinterpret_cast<const uint8_t*>(file.data() + data);
    const uint8_t* u = y + layout.luma_bytes;
    std::string md5 = qv::PictureMd5(y, layout.luma_stride, u, u + layout.chroma_bytes,
                                     layout.chroma_stride, entry.width, entry.height);
    *at = data + layout.frame_bytes();
    *why = "the pictures differ";
    return md5 == entry.md5;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return Fail("usage: qv_gst_y4m_check GST.y4m EXPECTED.framemd5");
    std::ifstream y4m(argv[1], std::ios::binary);
    std::ifstream expected(argv[2]);
    std::string file((std::istreambuf_iterator<char>(y4m)), std::istreambuf_iterator<char>());
    size_t at = file.find('\n');
    if (file.compare(0, 10, "YUV4MPEG2 ") != 0 || at == std::string::npos)
        return Fail(std::string("no Y4M header in ") + argv[1]);
    ++at;
    int pictures = 0;
    std::string line, why;
    while (std::getline(expected, line)) {
        qv::FrameMd5Entry entry;
        if (!qv::ParseFrameMd5(line, &entry))
            return Fail("cannot parse '" + line + "'");
        if (entry.status != "0")
            continue;
        if (!CheckPicture(file, &at, entry, &why))
            return Fail("frame " + std::to_string(entry.frame) + ": " + why);
        ++pictures;
    }
    if (at != file.size())
        return Fail(std::string(argv[1]) + " has more pictures than expected");
    std::printf("%d pictures identical\n", pictures);
    return pictures > 0 ? 0 : Fail("no decoded picture to compare");
}
