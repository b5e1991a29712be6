// Per-frame checksum lines of decoded streams:
//   frame=<n> status=<word> size=<w>x<h> type=<t> md5=<hex>
// with the decode's result as a word (the decoder's code, or "failed" and
// "concealed" where a program has no code) and the picture type as its letter
// (I, P, D, E; - when unknown).
// The MD5 covers the visible picture: the Y rows (w bytes each, h rows), then
// U, then V ((w + 1) / 2 bytes each, (h + 1) / 2 rows); a failed frame has
// `-` in place of the digest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/Md5.h"

namespace qv {

// The visible rows of one plane: `rows` rows of `row_bytes` bytes each,
// `stride` bytes apart, from `first`.
struct PlaneRows {
    const uint8_t* first = nullptr;
    ptrdiff_t stride = 0;
    size_t row_bytes = 0;
    int rows = 0;
};

// Adds the plane's visible rows to `md5`.
void HashPlaneRows(const PlaneRows& plane, Md5* md5);

// MD5 of the visible area of three planes given by first sample and stride.
std::string PictureMd5(const uint8_t* y, int luma_stride, const uint8_t* u, const uint8_t* v,
                       int chroma_stride, int width, int height);

struct FrameMd5Entry {
    int frame = 0;
    std::string status = "0";
    int width = 0;
    int height = 0;
    int type = 0;  // 0..3, or kUnknownPictureType
    std::string md5;  // 32 hex digits, or "-"
};

std::string FormatFrameMd5(const FrameMd5Entry& entry);
// Parses one line as FormatFrameMd5 writes it; false for anything else.
bool ParseFrameMd5(const std::string& line, FrameMd5Entry* entry);

}  // namespace qv
