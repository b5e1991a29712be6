// qv_peers: our decoder side by side with libmpeg2, libjpeg-turbo and
// libyuv, in one process on one core, tasks interleaved round by round.
// bench/peers/run.sh makes the media and the manifest and runs it.
//
//   qv_peers MANIFEST [--rounds N] [--seconds S]
//   qv_peers --probe CLIP STREAM     bits per pixel and luma PSNR of a stream
//                                    (.ivf ours, anything else MPEG-2)
//   qv_peers --synth STILL WxH N OUT the continuous clip: N pictures of a pan
//                                    and zoom over STILL's first picture
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/peers/Bench.h"
#include "bench/peers/Synth.h"
#include "framework/CpuFeatures.h"

namespace {

// Pins the process to the first CPU it may run on; that CPU's number.
int PinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
        }
    return -1;
}

void PrintLoad() {
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    char line[128] = "";
    if (file != nullptr && std::fgets(line, sizeof line, file) != nullptr)
        std::printf("load average at start: %s", line);
    if (file != nullptr)
        std::fclose(file);
}

int Probe(const char* clip_path, const std::string& path) {
    Clip clip;
    if (!LoadClip(clip_path, &clip))
        return 1;
    const int width = clip[0].width, height = clip[0].height;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ivf") == 0) {
        std::vector<std::vector<uint8_t>> frames;
        int w = 0, h = 0;
        OurDecoder ours;
        if (!LoadIvfFrames(path, &frames, &w, &h) || !ours.Open(&frames, w, h, ~0u))
            return 1;
        size_t bytes = 0;
        for (const std::vector<uint8_t>& frame : frames)
            bytes += frame.size();
        std::printf("%.4f %.3f\n", BitsPerPixel(bytes, frames.size(), w, h), ours.Psnr(clip));
        return 0;
    }
    std::vector<uint8_t> stream;
    Mpeg2Peer mpeg2;
    if (!LoadFile(path, &stream) || !mpeg2.Load(true))
        return 1;
    LumaError error(clip);
    const int pictures = mpeg2.DecodePass(stream, &error);
    if (pictures == 0)
        return 1;
    std::printf("%.4f %.3f\n", BitsPerPixel(stream.size(), pictures, width, height),
                error.Psnr());
    return 0;
}

int Synth(const char* still, const char* size, const char* pictures, const char* out) {
    int width = 0, height = 0;
    if (std::sscanf(size, "%dx%d", &width, &height) != 2)
        return 1;
    return WriteSynthClip(still, width, height, std::atoi(pictures), out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--probe") == 0)
        return Probe(argv[2], argv[3]);
    if (argc == 6 && std::strcmp(argv[1], "--synth") == 0)
        return Synth(argv[2], argv[3], argv[4], argv[5]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv_peers MANIFEST [--rounds N] [--seconds S]\n"
                             "       qv_peers --probe CLIP STREAM\n"
                             "       qv_peers --synth STILL WxH PICTURES OUT.y4m\n");
        return 1;
    }
    int rounds = 21;
    double seconds = 0.03;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atof(argv[i + 1]);
    }
    const int cpu = PinToOneCore();
    std::printf("qv_peers: pinned to CPU %d; times are medians over rounds, ratios are our time "
                "over the peer's (below 1: ours is faster)\n",
                cpu);
    PrintLoad();
    Bench bench;
    if (!bench.Load(argv[1]) || !bench.Prepare())
        return 1;
    bench.Run(rounds > 0 ? rounds : 1, seconds);
    return 0;
}
