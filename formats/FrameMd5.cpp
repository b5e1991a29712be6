/*
 * Computes the MD5 of a decoded picture's visible samples and converts per-frame checksum records
 * to and from text lines. The planes are hashed row by row into one running digest, so stride
 * padding does not affect it. Parsing reads the fields with sscanf, then formats the result again
 * and compares it with the input.
 */
#include "formats/FrameMd5.h"

#include <cstdio>

#include "formats/Md5.h"
#include "formats/PictureTypes.h"

namespace qv {

void HashPlaneRows(const PlaneRows& plane, Md5* md5) {
    for (int row = 0; row < plane.rows; ++row)
        md5->Update(plane.first + row * plane.stride, plane.row_bytes);
}

std::string PictureMd5(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                       int chroma_stride, int width, int height) {
    Md5 md5;
    HashPlaneRows({y, luma_stride, static_cast<size_t>(width), height}, &md5);
    // Chroma sizes round up: a 5x3 picture has 3x2 chroma planes.
    size_t cw = static_cast<size_t>(width + 1) / 2;
    int ch = (height + 1) / 2;
    for (const uint8_t* plane : {u, v})
        HashPlaneRows({plane, chroma_stride, cw, ch}, &md5);
    return md5.FinalHex();
}

std::string FormatFrameMd5(const FrameMd5Entry& e) {
    return "frame=" + std::to_string(e.frame) + " status=" + e.status +
           " size=" + std::to_string(e.width) + "x" + std::to_string(e.height) +
           " type=" + PictureTypeLetter(e.type) + " md5=" + e.md5;
}

bool ParseFrameMd5(const std::string& line, FrameMd5Entry* entry) {
    FrameMd5Entry e;
    char digest[40] = {0};
    char status[16] = {0};
    char type[2] = {0};
    int consumed = 0;
    // %n is not counted in sscanf's result, so 6 means that all the fields were read. consumed
    // must then equal the line's length, which rejects trailing text.
    if (std::sscanf(line.c_str(), "frame=%d status=%15[0-9a-z] size=%dx%d type=%1s md5=%39s%n",
                    &e.frame, status, &e.width, &e.height, type, digest, &consumed) != 6 ||
        static_cast<size_t>(consumed) != line.size() || !PictureTypeFromLetter(type, &e.type))
        return false;
    e.status = status;
    e.md5 = digest;
    // digest has room for 39 characters, so one that is too long shows up here as a wrong length.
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
