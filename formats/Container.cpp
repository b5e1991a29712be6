/*
 * Tells a file's kind from its signature, passes the file to the matching reader, and picks a
 * track by what its first frame holds. The caller connects the steps: it hands a kind to Demux,
 * then gives ChooseStreamTrack the result with the same bytes, because frames are only offsets
 * into them. More kinds are recognized than Demux reads.
 */
#include "formats/Container.h"

#include <cstring>

#include "formats/PictureHeaderInfo.h"

namespace qv {
namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(data, magic, length) == 0;
}

// Box types an MP4 or QuickTime file may begin with.
bool IsMp4FirstBox(const uint8_t* type) {
    static const char* const kTypes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    for (const char* t : kTypes)
        if (std::memcmp(type, t, 4) == 0)
            return true;
    return false;
}

}  // namespace

FileKind SniffFileKind(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, "DKIF", 4))
        return FileKind::kIvf;
    if (StartsWith(data, size, "\x1a\x45\xdf\xa3", 4))
        return FileKind::kMatroska;
    // Bytes 4 to 7 hold the RIFF size and are not compared; the form type at 8 separates AVI from
    // other RIFF files such as WAVE.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "AVI ", 4) == 0)
        return FileKind::kAvi;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return FileKind::kPng;
    if (StartsWith(data, size, "YUV4MPEG2", 9))
        return FileKind::kY4m;
    // A box starts with its 32-bit size, so its type is at byte 4.
    if (size >= 8 && IsMp4FirstBox(data + 4))
        return FileKind::kMp4;
    return FileKind::kUnknown;
}

const char* FileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::kIvf:
        return "ivf";
    case FileKind::kMatroska:
        return "matroska";
    case FileKind::kAvi:
        return "avi";
    case FileKind::kMp4:
        return "mp4";
    case FileKind::kPng:
        return "png";
    case FileKind::kY4m:
        return "y4m";
    case FileKind::kUnknown:
        break;
    }
    return "unknown";
}

bool Demux(FileKind kind, const uint8_t* data, size_t size, Demuxed* out, std::string* error) {
    switch (kind) {
    case FileKind::kMatroska:
        return DemuxMatroska(data, size, out, error);
    case FileKind::kAvi:
        return DemuxAvi(data, size, out, error);
    case FileKind::kMp4:
        return DemuxMp4(data, size, out, error);
    // IVF, PNG and Y4M end here too, with their name in the error.
    default:
        break;
    }
    *error = std::string("not a container the readers know (") + FileKindName(kind) + ")";
    return false;
}

int ChooseStreamTrack(const Demuxed& demuxed, const uint8_t* data, size_t size) {
    int other = -1;
    for (size_t i = 0; i < demuxed.tracks.size(); ++i) {
        const ContainerTrack& track = demuxed.tracks[i];
        if (track.frames.empty())
            continue;
        const ContainerFrame& first = track.frames[0];
        // Keeps the header parser inside the buffer, without overflow in the sum.
        if (first.offset > size || first.size > size - first.offset)
            continue;
        if (!ReadPictureHeaderInfo(data + first.offset, first.size).ok)
            continue;
        if (track.video)
            return static_cast<int>(i);
        // Keeps the first match that is not video, returned only if no video track matches. If
        // tracks 0 (not video) and 2 (video) both parse, the result is 2.
        if (other < 0)
            other = static_cast<int>(i);
    }
    return other;
}

}  // namespace qv
