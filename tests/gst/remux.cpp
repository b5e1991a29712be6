// qv_gst_remux IN.ivf OUT.mkv|OUT.avi|OUT.mp4
//
// The frames of an IVF file, unchanged, in a Matroska, AVI or MP4 file, for
// the tests of GStreamer's demuxers in pipelines.sh. Exit status 0 when the
// file was written.
#include <cstdio>
#include <string>

#include "tests/gst/Remux.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qv_gst_remux IN.ivf OUT.mkv|OUT.avi|OUT.mp4\n");
        return 2;
    }
    std::string error;
    if (qvgst_test::RemuxIvf(argv[1], argv[2], &error))
        return 0;
    std::fprintf(stderr, "qv_gst_remux: %s\n", error.c_str());
    return 1;
}
