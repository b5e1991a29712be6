/*
 * Opens the stream before the first marker in each task, so that loading and decoder setup stay
 * out of the count, then runs the work between the markers. The return value is the divisor for
 * the cost per item: the frame count for a decode pass, kPictureRepeats for work on one picture.
 */
#include "bench/arm/OursTasks.h"

#include <cstring>
#include <vector>

#include "bench/arm/CountMarkers.h"
#include "bench/arm/OurStream.h"

namespace {

int DecodeFrames(char** arguments, bool neon, bool bgra) {
    OurStream stream;
    if (!stream.Open(arguments[0], neon))
        return -1;
    qv_count_begin();
    const int failures = stream.decoder().DecodePass(bgra);
    qv_count_end();
    // A single failed frame discards the run, because the count would no longer stand for a full
    // decode of every frame.
    return failures == 0 ? stream.frames() : -1;
}

int Decode(char** arguments, bool neon) { return DecodeFrames(arguments, neon, false); }

int DecodeBgra(char** arguments, bool neon) { return DecodeFrames(arguments, neon, true); }

int Bgra(char** arguments, bool neon) {
    OurStream stream;
    if (!stream.Open(arguments[0], neon))
        return -1;
    qv_count_begin();
    for (int i = 0; i < kPictureRepeats; ++i)
        stream.decoder().BgraStep();
    qv_count_end();
    return kPictureRepeats;
}

int CopyBgra(char** arguments, bool neon) {
    OurStream stream;
    if (!stream.Open(arguments[0], neon))
        return -1;
    OurDecoder& decoder = stream.decoder();
    // Fills the BGRA picture before the markers, so the copies have a converted source and the
    // conversion is not counted.
    decoder.BgraStep();
    // Four bytes per pixel without row padding: 352 x 288 gives 405504 bytes.
    std::vector<uint8_t> target(static_cast<size_t>(decoder.width()) * decoder.height() * 4);
    qv_count_begin();
    for (int i = 0; i < kPictureRepeats; ++i) {
        std::memcpy(target.data(), decoder.bgra(), target.size());
        // Keeps the copies from being dropped as unread.
        asm volatile("" : : "r"(target.data()) : "memory");
    }
    qv_count_end();
    return kPictureRepeats;
}

}  // namespace

const ArmTask kOurTasks[] = {
    {"decode", "STREAM.ivf", 1, Decode},
    {"decode-bgra", "STREAM.ivf", 1, DecodeBgra},
    {"bgra", "STREAM.ivf", 1, Bgra},
    {"memcpy", "STREAM.ivf (a BGRA picture of its size)", 1, CopyBgra},
};
const int kOurTaskCount = sizeof kOurTasks / sizeof kOurTasks[0];
