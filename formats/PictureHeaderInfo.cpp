/*
 * Reads the bit fields of one picture header in stream order into a PictureHeaderInfo, without
 * touching the picture data behind it. ReadPictureHeaderInfo drives the work: ReadFields walks the
 * fields through a shared HeaderBits cursor and hands the size part to ReadSize. A false from
 * either ends the reading, and if no reason was set by then, the data ran out.
 */
#include "formats/PictureHeaderInfo.h"

#include "decoder/PictureHeader.h"

namespace qv {
namespace {

constexpr int kStartCodeBits = 17;
constexpr int kVersionBits = 5;

// Most significant bit first, as the stream is written.
class HeaderBits {
public:
    HeaderBits(const uint8_t* data, size_t size) : data_(data), bits_(uint64_t{size} * 8) {}

    // Reads n bits (n <= 16); false when fewer remain.
    bool Read(int n, int* out) {
        // Checked before a bit is taken, so a failed read moves neither pos_ nor *out. At pos_ 17
        // the loop below takes byte 2 shifted right by 6.
        if (pos_ + static_cast<uint64_t>(n) > bits_)
            return false;
        int value = 0;
        for (int i = 0; i < n; ++i, ++pos_)
            value = value << 1 | (data_[pos_ >> 3] >> (7 - (pos_ & 7)) & 1);
        *out = value;
        return true;
    }
    uint64_t position() const { return pos_; }

private:
    const uint8_t* data_;
    uint64_t bits_;
    uint64_t pos_ = 0;
};

bool Refuse(PictureHeaderInfo* info, const std::string& reason) {
    info->ok = false;
    info->reason = reason;
    return false;
}

bool ReadSize(HeaderBits* bits, PictureHeaderInfo* info) {
    if (!bits->Read(3, &info->size_code))
        return false;
    if (info->size_code == kReservedSizeCode)
        return Refuse(info, "reserved size code 7");
    // Codes 2 to 6 take their size from the table and use no more bits; code 0 is followed by two
    // 8-bit fields, code 1 by two 16-bit ones.
    if (info->size_code > 1) {
        const StandardPictureSize& size =
            kStandardPictureSizes[info->size_code - kFirstStandardSizeCode];
        info->width = size.width;
        info->height = size.height;
        return true;
    }
    int field = info->size_code == 0 ? 8 : 16;
    return bits->Read(field, &info->width) && bits->Read(field, &info->height);
}

bool ReadFields(HeaderBits* bits, PictureHeaderInfo* info) {
    int start = 0;
    if (!bits->Read(kStartCodeBits, &start) || start != 1)
        return Refuse(info, "no picture start code");
    if (!bits->Read(kVersionBits, &info->version))
        return false;
    if (info->version > 1)
        return Refuse(info, "version " + std::to_string(info->version) + " (only 0 and 1 exist)");
    if (!bits->Read(8, &info->temporal_ref) || !ReadSize(bits, info))
        return false;
    if (!bits->Read(2, &info->type) || !bits->Read(1, &info->deblocking) ||
        !bits->Read(5, &info->quant))
        return false;
    // A 1 flag announces a byte, which is counted and dropped; a 0 flag ends the header.
    for (;;) {
        int flag = 0;
        int skipped = 0;
        if (!bits->Read(1, &flag))
            return false;
        if (flag == 0)
            return true;
        if (!bits->Read(8, &skipped))
            return false;
        ++info->extra_bytes;
    }
}

}  // namespace

PictureHeaderInfo ReadPictureHeaderInfo(const uint8_t* data, size_t size) {
    PictureHeaderInfo info;
    HeaderBits bits(data, size);
    // The start code is 16 zero bits and a one, so fewer than 3 bytes can
    // hold no header at all.
    if (size <= 2) {
        info.reason = size == 0 ? "empty frame" : "no picture start code";
        return info;
    }
    bool read = ReadFields(&bits, &info);
    // Set on failure too, where it tells how far reading got. The shortest full header takes 17 +
    // 5 + 8 + 3 + 2 + 1 + 5 + 1 = 42 bits.
    info.bits = static_cast<uint32_t>(bits.position());
    info.ok = read;
    if (!read && info.reason.empty())
        info.reason = "header cut short";
    return info;
}

}  // namespace qv
