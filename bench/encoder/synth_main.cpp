// qv_synth_clip STILL WxH PICTURES OUT.y4m: the continuous benchmark clip
// (bench/peers' pan and zoom over the first picture of STILL) at any size,
// the input of bench/encoder/run.sh.
#include <cstdio>
#include <cstdlib>

#include "bench/peers/Synth.h"

int main(int argc, char** argv) {
    int width = 0;
    int height = 0;
    if (argc != 5 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: qv_synth_clip STILL WxH PICTURES OUT.y4m\n");
        return 1;
    }
    return WriteSynthClip(argv[1], width, height, std::atoi(argv[3]), argv[4]) ? 0 : 1;
}
