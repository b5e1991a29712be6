#include "tools/common/FrameMd5.h"

#include <cstdio>

#include "tools/common/Md5.h"
#include "tools/common/PictureTypes.h"

namespace qv {

std::string PictureMd5(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                       int chroma_stride, int width, int height) {
    Md5 md5;
    for (int row = 0; row < height; ++row)
        md5.Update(y + static_cast<ptrdiff_t>(row) * luma_stride, static_cast<size_t>(width));
    int cw = (width + 1) / 2;
    int ch = (height + 1) / 2;
    for (const uint8_t* plane : {u, v})
        for (int row = 0; row < ch; ++row)
            md5.Update(plane + static_cast<ptrdiff_t>(row) * chroma_stride,
                       static_cast<size_t>(cw));
    return md5.FinalHex();
}

std::string FormatFrameMd5(const FrameMd5Entry& e) {
    return "frame=" + std::to_string(e.frame) + " status=" + std::to_string(e.status) +
           " size=" + std::to_string(e.width) + "x" + std::to_string(e.height) +
           " type=" + PictureTypeLetter(e.type) + " md5=" + e.md5;
}

bool ParseFrameMd5(const std::string& line, FrameMd5Entry* entry) {
    FrameMd5Entry e;
    char digest[40] = {0};
    char type[2] = {0};
    int consumed = 0;
    if (std::sscanf(line.c_str(), "frame=%d status=%d size=%dx%d type=%1s md5=%39s%n", &e.frame,
                    &e.status, &e.width, &e.height, type, digest, &consumed) != 6 ||
        static_cast<size_t>(consumed) != line.size() || !PictureTypeFromLetter(type, &e.type))
        return false;
    e.md5 = digest;
    bool hex = e.md5.size() == 32;
    for (char c : e.md5)
        hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hex && e.md5 != "-")
        return false;
    *entry = e;
    // Reformatting must give the line back: no stray spaces, signs or zeros.
    return FormatFrameMd5(e) == line;
}

}  // namespace qv
