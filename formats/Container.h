// What the container readers make of a file: its tracks, and for each the
// place, size, time and key-frame flag of every frame, in file order. A
// reader parses a whole file held in memory, checks every size, offset and
// count it reads against the bytes there are, and refuses a damaged file
// with a reason rather than keeping part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// What the first bytes of a file say it is.
enum class FileKind { kUnknown, kIvf, kMatroska, kAvi, kMp4, kPng, kY4m };
FileKind SniffFileKind(const uint8_t* data, size_t size);
// How many first bytes SniffFileKind needs at most.
constexpr size_t kSniffBytes = 12;
const char* FileKindName(FileKind kind);

struct ContainerFrame {
    uint64_t offset = 0;  // of the frame's first byte in the file
    uint32_t size = 0;
    int64_t time = 0;     // in the track's time units
    bool key = false;
};

struct ContainerTrack {
    uint32_t number = 0;  // the container's own number or id
    bool video = false;
    std::string codec;    // codec ID (Matroska), or fourcc
    int width = 0;        // as the container says; 0 when it does not
    int height = 0;
    // One time unit is time_num / time_den seconds.
    uint64_t time_num = 1;
    uint64_t time_den = 1000;
    // Time units a frame lasts where the container says so (Matroska's
    // default duration), else 0.
    uint64_t frame_duration = 0;
    std::vector<ContainerFrame> frames;
};

struct Demuxed {
    FileKind kind = FileKind::kUnknown;
    std::vector<ContainerTrack> tracks;
    std::vector<std::string> notes;  // what the reader passed over, in words
};

// A frame larger than this is taken as a damaged size field, as in IVF.
constexpr uint32_t kContainerMaxFrameSize = 64u << 20;
// More frames than this in one file is taken as a damaged count.
constexpr size_t kContainerMaxFrames = 1u << 22;

// Each false with *error set on a damaged or unsupported file.
bool DemuxAvi(const uint8_t* data, size_t size, Demuxed* out, std::string* error);
bool DemuxMp4(const uint8_t* data, size_t size, Demuxed* out, std::string* error);
// False with "Matroska is not supported by this build" where it was built
// without libwebm (MatroskaAvailable() says which).
bool DemuxMatroska(const uint8_t* data, size_t size, Demuxed* out, std::string* error);
bool MatroskaAvailable();

// Any of the above by the file's kind.
bool Demux(FileKind kind, const uint8_t* data, size_t size, Demuxed* out, std::string* error);

// The track whose first frame parses as a picture header of ours, whatever
// its codec says, preferring video tracks; -1 when none does.
int ChooseStreamTrack(const Demuxed& demuxed, const uint8_t* data, size_t size);

}  // namespace qv
