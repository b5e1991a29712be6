// fuzz_avi, fuzz_mp4, fuzz_matroska: one container reader each (the
// QV_FUZZ_FILE_KIND it is built with) on the whole input, then the track
// choice. A file the reader accepts must describe only bytes the input
// holds: every frame of every track is read (ASan sees a read past the end).
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/Container.h"

namespace {

volatile uint8_t g_sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::Demuxed demuxed;
    std::string error;
    if (!qv::Demux(qv::FileKind::QV_FUZZ_FILE_KIND, data, size, &demuxed, &error)) {
        if (error.empty())
            __builtin_trap();  // a refusal must say why
        return 0;
    }
    uint8_t sum = 0;
    for (const qv::ContainerTrack& track : demuxed.tracks)
        for (const qv::ContainerFrame& frame : track.frames) {
            if (frame.offset > size || frame.size > size - frame.offset)
                __builtin_trap();
            if (frame.size != 0)
                sum = static_cast<uint8_t>(sum + data[frame.offset] + data[frame.offset + frame.size - 1]);
        }
    g_sink = sum;
    qv::ChooseStreamTrack(demuxed, data, size);
    return 0;
}
