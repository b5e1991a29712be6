#include "tools/qvenc/CommandLine.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

namespace qv {
namespace {

enum LongOnly {
    kOptNo4v = 256,
    kOptNoSkip,
    kOptNoIntra,
    kOptStuffing,
    kOptDquantSweep,
    kOptExtraInfo,
    kOptRecon,
    kOptStart,
    kOptVerify,
    kOptStats,
};

const option kOptions[] = {
    {"quant", required_argument, nullptr, 'q'},
    {"bitrate", required_argument, nullptr, 'b'},
    {"keyint", required_argument, nullptr, 'k'},
    {"disposable", required_argument, nullptr, 'd'},
    {"escape-version", required_argument, nullptr, 'e'},
    {"frames", required_argument, nullptr, 'f'},
    {"start", required_argument, nullptr, kOptStart},
    {"no-4v", no_argument, nullptr, kOptNo4v},
    {"no-skip", no_argument, nullptr, kOptNoSkip},
    {"no-intra-mb", no_argument, nullptr, kOptNoIntra},
    {"stuffing", required_argument, nullptr, kOptStuffing},
    {"dquant-sweep", no_argument, nullptr, kOptDquantSweep},
    {"extra-info", required_argument, nullptr, kOptExtraInfo},
    {"recon", required_argument, nullptr, kOptRecon},
    {"verify", no_argument, nullptr, kOptVerify},
    {"stats", no_argument, nullptr, kOptStats},
    {"quiet", no_argument, nullptr, 'Q'},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

bool ParseNumber(const char* text, long long low, long long high, long long* out) {
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < low || value > high)
        return false;
    *out = value;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: qvenc [options] input.y4m output.ivf\n"
           "  -q, --quant N           fixed quantiser 1..31 (default 8); the first one\n"
           "                          under rate control\n"
           "  -b, --bitrate N         target bitrate in bits per second (rate control)\n"
           "  -k, --keyint N          a key frame every N pictures (default 0: first only)\n"
           "  -d, --disposable N      every N-th inter picture is disposable (default 0)\n"
           "  -e, --escape-version V  0: H.263 escape (default), 1: two-layout escape\n"
           "  -f, --frames N          encode at most N pictures\n"
           "      --start N           skip the first N input pictures\n"
           "      --no-4v             no four-vector macroblocks\n"
           "      --no-skip           no skipped macroblocks\n"
           "      --no-intra-mb       no intra macroblocks in inter pictures\n"
           "      --stuffing N        a stuffing code before every N-th macroblock\n"
           "      --dquant-sweep      swing the quantiser over 1..31 by DQUANT\n"
           "      --extra-info N      N extra-information bytes per picture header\n"
           "      --recon FILE        write the reconstruction as Y4M\n"
           "      --verify            decode every frame and check it equals the\n"
           "                          reconstruction\n"
           "      --stats             print the syntax elements written\n"
           "  -Q, --quiet             no per-frame lines\n"
           "  -h, --help              this text\n";
}

ParseResult ParseCommandLine(int argc, char** argv, EncoderOptions* o, std::string* error) {
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":q:b:k:d:e:f:Qh", kOptions, nullptr)) != -1) {
        long long n = 0;
        auto number = [&](long long low, long long high) {
            if (ParseNumber(optarg, low, high, &n))
                return true;
            *error = std::string("bad value '") + optarg + "' for " + argv[optind - 1];
            return false;
        };
        switch (c) {
        case 'q':
            if (!number(1, 31))
                return ParseResult::kError;
            o->config.quant = static_cast<int>(n);
            break;
        case 'b':
            if (!number(1, 1000000000LL))
                return ParseResult::kError;
            o->config.bitrate = n;
            break;
        case 'k':
            if (!number(0, 1 << 30))
                return ParseResult::kError;
            o->config.keyint = static_cast<int>(n);
            break;
        case 'd':
            if (!number(0, 1 << 30))
                return ParseResult::kError;
            o->config.disposable = static_cast<int>(n);
            break;
        case 'e':
            if (!number(0, 1))
                return ParseResult::kError;
            o->config.version = static_cast<int>(n);
            break;
        case 'f':
            if (!number(0, 1 << 30))
                return ParseResult::kError;
            o->frames = static_cast<int>(n);
            break;
        case kOptStart:
            if (!number(0, 1 << 30))
                return ParseResult::kError;
            o->start = static_cast<int>(n);
            break;
        case kOptNo4v:
            o->config.use_4v = false;
            break;
        case kOptNoSkip:
            o->config.use_skip = false;
            break;
        case kOptNoIntra:
            o->config.use_intra_mb = false;
            break;
        case kOptStuffing:
            if (!number(0, 1 << 30))
                return ParseResult::kError;
            o->config.stuffing = static_cast<int>(n);
            break;
        case kOptDquantSweep:
            o->config.dquant_sweep = true;
            break;
        case kOptExtraInfo:
            if (!number(0, 64))
                return ParseResult::kError;
            o->config.extra_info = static_cast<int>(n);
            break;
        case kOptRecon:
            o->recon = optarg;
            break;
        case kOptVerify:
            o->verify = true;
            break;
        case kOptStats:
            o->stats = true;
            break;
        case 'Q':
            o->quiet = true;
            break;
        case 'h':
            return ParseResult::kHelp;
        case ':':
            *error = std::string("option ") + argv[optind - 1] + " needs a value";
            return ParseResult::kError;
        default:
            *error = std::string("unknown option ") + argv[optind - 1];
            return ParseResult::kError;
        }
    }
    if (argc - optind != 2) {
        *error = "expected an input Y4M file and an output IVF file";
        return ParseResult::kError;
    }
    o->input = argv[optind];
    o->output = argv[optind + 1];
    if (!ValidateConfig(o->config, error))
        return ParseResult::kError;
    return ParseResult::kRun;
}

}  // namespace qv
