/*
 * Runs the same kind of measurement on libmpeg2, the JPEG peer and libyuv, with the level flag
 * choosing each library's C or NEON path. Loading, encoding and setup come before the first
 * marker, and diagnostics go to standard error, which leaves standard output to the driver's
 * "items" line.
 */
#include "bench/arm/PeerTasks.h"

#include <cstdio>

#include <libyuv/convert_argb.h>
#include <libyuv/cpu_id.h>

#include "bench/arm/CountMarkers.h"
#include "bench/arm/OurStream.h"
#include "bench/peers/JpegPeer.h"
#include "bench/peers/Media.h"
#include "bench/peers/Mpeg2Peer.h"

namespace {

int Mpeg2(char** arguments, bool neon) {
    std::vector<uint8_t> stream;
    Mpeg2Peer peer;
    if (!LoadFile(arguments[0], &stream) || !peer.Load(neon)) {
        std::fprintf(stderr, "qv_insn: %s: %s\n", arguments[0], peer.error().c_str());
        return -1;
    }
    std::fprintf(stderr, "libmpeg2 acceleration 0x%x%s\n", static_cast<unsigned>(peer.accel()),
                 peer.accel() == 0 ? " (none)" : "");
    // The uncounted first pass supplies the picture count that the measured pass has to reproduce.
    // Anything the peer does only on its first pass also stays out of the figure.
    const int expected = peer.DecodePass(stream);
    qv_count_begin();
    const int pictures = peer.DecodePass(stream);
    qv_count_end();
    return pictures == expected ? pictures : -1;
}

// CLIP.y4m OURS.ivf: the JPEGs match the intra-only stream's size.
int Jpeg(char** arguments, bool neon) {
    Clip clip;
    std::vector<std::vector<uint8_t>> frames;
    int width = 0, height = 0;
    JpegPeer peer;
    if (!LoadClip(arguments[0], &clip) ||
        !LoadIvfFrames(arguments[1], &frames, &width, &height) || !peer.Load(neon, clip)) {
        std::fprintf(stderr, "qv_insn: jpeg: %s\n", peer.error().c_str());
        return -1;
    }
    // The summed frame sizes of our stream are the target for the JPEG quality search, so both
    // sides decode a similar amount of compressed data.
    size_t bytes = 0;
    for (const std::vector<uint8_t>& frame : frames)
        bytes += frame.size();
    const int quality = peer.QualityForSize(clip, bytes);
    const JpegSet jpegs = peer.Encode(clip, quality);
    std::fprintf(stderr, "JPEG quality %d, %zu bytes, ours %zu\n", quality, TotalBytes(jpegs),
                 bytes);
    qv_count_begin();
    const int failures = peer.DecodePass(jpegs);
    qv_count_end();
    return failures == 0 ? static_cast<int>(jpegs.size()) : -1;
}

int Libyuv(char** arguments, bool neon) {
    OurStream stream;
    // Opened at the NEON level even for a C run: the decoder only supplies the planes here, and
    // its work ends before the first marker. A CPU without NEON therefore fails this task at both
    // levels.
    if (!stream.Open(arguments[0], true))
        return -1;
    // Forced: on 32-bit ARM libyuv looks for NEON in /proc/cpuinfo, which
    // under qemu-user describes the host. The C path is no feature at all.
    libyuv::SetCpuFlags(neon ? libyuv::kCpuInitialized | libyuv::kCpuHasARM | libyuv::kCpuHasNEON
                             : libyuv::kCpuInitialized);
    // The conversion writes over the decoder's own BGRA picture and leaves the planes as they are,
    // so each repeat does the same work.
    OurDecoder& d = stream.decoder();
    qv_count_begin();
    for (int i = 0; i < kPictureRepeats; ++i)
        libyuv::I420ToARGB(d.y(), d.luma_stride(), d.u(), d.chroma_stride(), d.v(),
                           d.chroma_stride(), d.bgra(), 4 * d.width(), d.width(), d.height());
    qv_count_end();
    return kPictureRepeats;
}

}  // namespace

const ArmTask kPeerTasks[] = {
    {"mpeg2", "STREAM.m2v", 1, Mpeg2},
    {"jpeg", "CLIP.y4m INTRA.ivf", 2, Jpeg},
    {"libyuv", "STREAM.ivf", 1, Libyuv},
};
const int kPeerTaskCount = sizeof kPeerTasks / sizeof kPeerTasks[0];
