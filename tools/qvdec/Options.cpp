#include "tools/qvdec/Options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

#include "tools/qvdec/CpuLevel.h"
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

enum LongOnly { kMuxer = 256, kLimit, kSkip, kPlugin, kCpu };

const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"muxer", required_argument, nullptr, kMuxer},
    {"limit", required_argument, nullptr, kLimit},
    {"skip", required_argument, nullptr, kSkip},
    {"quiet", no_argument, nullptr, 'q'},
    {"plugin", optional_argument, nullptr, kPlugin},
    {"cpu", required_argument, nullptr, kCpu},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

bool ParseCount(const char* name, const char* text, uint32_t* out, std::string* error) {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (text[0] < '0' || text[0] > '9' || *end != 0 || errno != 0 || value > UINT32_MAX) {
        *error = std::string("--") + name + " needs a whole number, not '" + text + "'";
        return false;
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

// A shared library's name ends in ".so" or carries a version after it
// ("libx.so.1").
bool LooksLikeLibrary(const std::string& arg) {
    if (arg.empty() || arg[0] == '-')
        return false;
    size_t at = arg.rfind(".so");
    return at != std::string::npos && (at + 3 == arg.size() || arg[at + 3] == '.');
}

// --plugin takes its path attached (--plugin=PATH) or, when the next word
// names a shared library, as that word (--plugin PATH).
void TakePluginPath(int argc, char** argv, Options* options) {
    options->use_plugin = true;
    if (optarg != nullptr)
        options->plugin_path = optarg;
    else if (optind < argc && LooksLikeLibrary(argv[optind]))
        options->plugin_path = argv[optind++];
}

bool TakeOption(int c, int argc, char** argv, Options* options, std::string* error) {
    switch (c) {
    case 'o':
        options->output = optarg;
        return true;
    case kMuxer:
        options->muxer = optarg;
        if (IsMuxerName(options->muxer))
            return true;
        *error = "unknown muxer '" + options->muxer + "' (choose from " + MuxerNames() + ")";
        return false;
    case kLimit:
        return ParseCount("limit", optarg, &options->limit, error);
    case kSkip:
        return ParseCount("skip", optarg, &options->skip, error);
    case 'q':
        options->quiet = true;
        return true;
    case kPlugin:
        TakePluginPath(argc, argv, options);
        return true;
    case kCpu:
        if (CpuMaskFromName(optarg, &options->cpu_mask))
            return true;
        *error = std::string("unknown --cpu level '") + optarg + "' (choose from " +
                 CpuLevelNames() + ")";
        return false;
    case 'h':
        options->help = true;
        return true;
    default:
        *error = "unrecognised option (see qvdec --help)";
        return false;
    }
}

// Fills in the muxer from the output's name, or the other way round.
bool SettleOutput(Options* options, std::string* error) {
    if (options->muxer.empty()) {
        if (options->output.empty()) {
            options->muxer = "null";
            return true;
        }
        if (!GuessMuxer(options->output, &options->muxer)) {
            *error = "cannot tell the output format from '" + options->output +
                     "'; give --muxer (" + MuxerNames() + ")";
            return false;
        }
    }
    if (options->output.empty() && options->muxer != "null") {
        if (!MuxerWritesStream(options->muxer)) {
            *error = options->muxer + " output needs -o with a file name pattern";
            return false;
        }
        options->output = "-";
    }
    return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    *options = Options();
    optind = 0;  // a fresh scan, also when parsing again in one process
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":o:qh", kLongOptions, nullptr)) != -1) {
        if (c == '?' || c == ':') {
            const char* word = optind > 0 && optind <= argc ? argv[optind - 1] : "?";
            *error = std::string(c == ':' ? "missing argument for " : "unrecognised option ") +
                     "'" + word + "' (see qvdec --help)";
            return false;
        }
        if (!TakeOption(c, argc, argv, options, error))
            return false;
    }
    if (options->help)
        return true;
    if (optind >= argc) {
        *error = "no input file (see qvdec --help)";
        return false;
    }
    if (argc - optind > 1) {
        *error = std::string("more than one input file: '") + argv[optind + 1] + "'";
        return false;
    }
    options->input = argv[optind];
    // The loaded plug-in keeps its own level: the mask is internal to each
    // copy of the core.
    if (options->use_plugin && options->cpu_mask != ~0u) {
        *error = "--cpu applies to the core path, not to --plugin";
        return false;
    }
    return SettleOutput(options, error);
}

std::string UsageText() {
    return std::string(
               "Usage: qvdec INPUT [options]\n"
               "Decodes a Quorvane stream: an IVF file (fourcc QVH3) or a raw file of\n"
               "frames, each preceded by its length as a 4-byte little-endian number.\n"
               "\n"
               "  -o, --output FILE    where to write; '-' is standard output; for png a\n"
               "                       pattern with %d for the frame number (out_%04d.png)\n"
               "      --muxer NAME     output format: ") +
           MuxerNames() +
           "\n"
           "                       (default: from the output's extension; null without -o)\n"
           "      --limit N        decode at most N frames after the skipped ones\n"
           "      --skip N         decode the first N frames without writing them\n"
           "  -q, --quiet          no progress or summary line\n"
           "      --plugin [PATH]  decode through the plug-in library as a host does;\n"
           "                       PATH (a *.so or *.so.N name, or --plugin=PATH) defaults\n"
           "                       to the library built with qvdec; outputs are then its\n"
           "                       BGRA pixels: png, bgra, framemd5, md5\n"
           "      --cpu LEVEL      kernels the core may use: c, sse2, sse41, avx2, neon\n"
           "                       or auto (default: the best the CPU has)\n"
           "  -h, --help           this text\n"
           "\n"
           "y4m and yuv hold the decoded samples exactly; framemd5 writes one line per\n"
           "frame, frame=<n> status=<code> size=<w>x<h> type=<t> md5=<hex or ->, with the\n"
           "MD5 over the visible Y, U and V rows (BGRA rows with --plugin).\n"
           "\n"
           "Exit status: 0 all frames decoded; 1 the input, output or command line could\n"
           "not be used (or y4m met a size change); 2 some frames failed to decode.\n";
}

}  // namespace qvdec
