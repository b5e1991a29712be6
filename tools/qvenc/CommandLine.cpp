/*
 * Turns argv into a filled EncoderOptions and a verdict: run, print help, print the version, or
 * report an error. One static option table feeds the parser, the help text and the option names
 * used in messages. ParseCommandLine hands the parser a callback that stores each option's value
 * and checks its range on the spot. Checks that need several options or the operands wait until
 * the whole line has been read. On kError the options may be partly filled, so they are fit for
 * use only after kRun.
 */
#include "tools/qvenc/CommandLine.h"

#include <cstdint>

#include "tools/common/ToolOptions.h"

namespace qv {
namespace {

// Options with a short form use its letter as id; those with a long form alone count up from
// kFirstToolOption. A new option needs an id here, a row in ToolOptions() and either a case in
// TakeOption or a row in TakeNumber's table.
enum ToolOption {
    kOptQp = 'Q',
    kOptBitrate = 'b',
    kOptKeyint = 'k',
    kOptDisposable = 'd',
    kOptEscape = 'e',
    kOptFrames = 'f',
    kOptStart = kFirstToolOption,
    kOptNo4v,
    kOptNoSkip,
    kOptNoIntra,
    kOptStuffing,
    kOptDquantSweep,
    kOptExtraInfo,
    kOptRecon,
    kOptVerify,
    kOptStats,
    kOptContainer,
    kOptInputRes,
    kOptFps,
    kOptExhaustive,
    kOptThreads,
};

// The ranges and defaults quoted in the help texts are plain words that nothing checks. The limits
// applied are those in TakeNumber, TakeSize and TakeRate, so a changed limit has to be changed in
// both places.
const std::vector<OptionSpec>& ToolOptions() {
    using A = OptionArgument;
    static const std::vector<OptionSpec> options = {
        {kOptQp, "qp", 'Q', A::kRequired, "N",
         "fixed quantiser 1..31 (default 8); the first one\nunder rate control"},
        {kOptBitrate, "bitrate", 'b', A::kRequired, "N",
         "target bitrate in bits per second (rate control)"},
        {kOptKeyint, "keyint", 'k', A::kRequired, "N",
         "a key frame every N pictures (default 0: first only)"},
        {kOptDisposable, "disposable", 'd', A::kRequired, "N",
         "every N-th inter picture is disposable (default 0)"},
        {kOptEscape, "escape-version", 'e', A::kRequired, "V",
         "0: H.263 escape (default), 1: two-layout escape"},
        {kOptFrames, "frames", 'f', A::kRequired, "N", "encode at most N pictures"},
        {kOptStart, "start", 0, A::kRequired, "N", "skip the first N input pictures"},
        {kOptNo4v, "no-4v", 0, A::kNone, nullptr, "no four-vector macroblocks"},
        {kOptNoSkip, "no-skip", 0, A::kNone, nullptr, "no skipped macroblocks"},
        {kOptNoIntra, "no-intra-mb", 0, A::kNone, nullptr,
         "no intra macroblocks in inter pictures"},
        {kOptStuffing, "stuffing", 0, A::kRequired, "N",
         "a stuffing code before every N-th macroblock"},
        {kOptDquantSweep, "dquant-sweep", 0, A::kNone, nullptr,
         "swing the quantiser over 1..31 by DQUANT"},
        {kOptExtraInfo, "extra-info", 0, A::kRequired, "N",
         "N extra-information bytes per picture header"},
        {kOptRecon, "recon", 0, A::kRequired, "FILE", "write the reconstruction as Y4M"},
        {kOptVerify, "verify", 0, A::kNone, nullptr,
         "decode every frame and check it equals the\nreconstruction"},
        {kOptStats, "stats", 0, A::kNone, nullptr, "print the syntax elements written"},
        {kOptContainer, "container", 0, A::kRequired, "NAME",
         "ivf|mkv|avi (default: from OUTPUT's extension,\n"
         ".ivf, .mkv or .avi; IVF for any other name)"},
        {kOptInputRes, "input-res", 0, A::kRequired, "WxH",
         "INPUT is raw I420 pictures of W x H samples"},
        {kOptFps, "fps", 0, A::kRequired, "N/D",
         "frame rate of raw I420 or PNG input (default 30/1)"},
        {kOptExhaustive, "exhaustive", 0, A::kNone, nullptr,
         "search every vector of the range (slower; the\nconformance corpus's way)"},
        {kOptThreads, "threads", 0, A::kRequired, "N",
         "code each picture on N threads (1..64, default 1;\none under rate control); the same stream"},
    };
    return options;
}

// The option's name for messages: its long form.
std::string NameOf(int id) {
    for (const OptionSpec& o : ToolOptions())
        if (o.id == id)
            return std::string("--") + o.long_name;
    // Fallback for an id without a row in the table, so that a message can still be built.
    return "option";
}

// Number-valued options: where each one goes and its range.
bool TakeNumber(int id, const char* value, EncoderOptions* o, std::string* error) {
    // Exactly one of wide and narrow is set in each row, and it tells the store below how large
    // the destination field is.
    struct Target {
        int id;
        long long low;
        long long high;
        int64_t* wide;
        int* narrow;
    };
    // The rows point into *o, so the table is rebuilt on each call and must not be made static.
    // The largest limit of a narrow row is 1 << 30 (1073741824), which fits an int, so the cast
    // below loses nothing.
    const Target targets[] = {
        {kOptQp, 1, 31, nullptr, &o->config.quant},
        {kOptBitrate, 1, 1000000000LL, &o->config.bitrate, nullptr},
        {kOptKeyint, 0, 1 << 30, nullptr, &o->config.keyint},
        {kOptDisposable, 0, 1 << 30, nullptr, &o->config.disposable},
        {kOptEscape, 0, 1, nullptr, &o->config.version},
        {kOptFrames, 0, 1 << 30, nullptr, &o->frames},
        {kOptStart, 0, 1 << 30, nullptr, &o->start},
        {kOptStuffing, 0, 1 << 30, nullptr, &o->config.stuffing},
        {kOptExtraInfo, 0, 64, nullptr, &o->config.extra_info},
        {kOptThreads, 1, 64, nullptr, &o->config.threads},
    };
    for (const Target& t : targets) {
        if (t.id != id)
            continue;
        // The value goes through a local, so a number that ParseNumber refuses leaves the option's
        // field as it was.
        long long n = 0;
        if (!ParseNumber(NameOf(id).c_str(), value, t.low, t.high, &n, error))
            return false;
        if (t.wide != nullptr)
            *t.wide = n;
        else
            *t.narrow = static_cast<int>(n);
        return true;
    }
    return false;
}

// "WxH" with both sides from 1 to the largest picture.
bool TakeSize(const char* value, InputSpec* input, std::string* error) {
    // Splits at the first 'x': "352x288" has it at index 3 and gives "352" and "288". The test for
    // a missing 'x' must come first, because npos + 1 wraps to 0 and the whole text would then be
    // parsed as the height.
    std::string text = value;
    size_t x = text.find('x');
    long long w = 0, h = 0;
    // ParseNumber's own message is dropped in favour of one that quotes the whole text and the
    // form expected.
    std::string why;
    if (x == std::string::npos ||
        !ParseNumber("--input-res", text.substr(0, x).c_str(), 1, kY4mMaxDimension, &w, &why) ||
        !ParseNumber("--input-res", text.substr(x + 1).c_str(), 1, kY4mMaxDimension, &h, &why)) {
        *error = "--input-res needs WxH, each from 1 to " + std::to_string(kY4mMaxDimension) +
                 ", not '" + text + "'";
        return false;
    }
    // Stored only after both sides have parsed, so a bad height doesn't leave a width behind.
    // ParseCommandLine reads a nonzero width as the sign of raw input.
    input->width = static_cast<int>(w);
    input->height = static_cast<int>(h);
    return true;
}

// "N/D" (or "N" for N/1), both from 1.
bool TakeRate(const char* value, InputSpec* input, std::string* error) {
    // Without a slash, substr(0, npos) is the whole text and d keeps its 1, so "25" becomes 25/1.
    // "30000/1001" gives rate 30000 and scale 1001. The upper limit UINT32_MAX makes both casts
    // below exact.
    std::string text = value;
    size_t slash = text.find('/');
    long long n = 0, d = 1;
    std::string why;
    bool ok = ParseNumber("--fps", text.substr(0, slash).c_str(), 1, UINT32_MAX, &n, &why) &&
              (slash == std::string::npos ||
               ParseNumber("--fps", text.substr(slash + 1).c_str(), 1, UINT32_MAX, &d, &why));
    if (!ok) {
        *error = "--fps needs N/D (such as 30/1 or 30000/1001), not '" + text + "'";
        return false;
    }
    input->rate = static_cast<uint32_t>(n);
    input->scale = static_cast<uint32_t>(d);
    return true;
}

// Stores one option as the parser meets it; false means that the value was refused. Help and
// version just raise a flag here, and ParseCommandLine acts on it after the rest of the line has
// parsed too.
bool TakeOption(int id, const char* value, EncoderOptions* o, std::string* error, bool* help,
                bool* version) {
    switch (id) {
    case kOptionHelp:
        *help = true;
        return true;
    case kOptionVersion:
        *version = true;
        return true;
    case kOptionQuiet:
        o->quiet = true;
        return true;
    case kOptNo4v:
        o->config.use_4v = false;
        return true;
    case kOptNoSkip:
        o->config.use_skip = false;
        return true;
    case kOptNoIntra:
        o->config.use_intra_mb = false;
        return true;
    case kOptDquantSweep:
        o->config.dquant_sweep = true;
        return true;
    case kOptRecon:
        o->recon = value;
        return true;
    case kOptVerify:
        o->verify = true;
        return true;
    case kOptStats:
        o->stats = true;
        return true;
    case kOptContainer:
        // Records that the user chose the format, which keeps ParseCommandLine from deriving one
        // from the output's extension.
        o->container_given = true;
        if (ContainerFormatFromName(value, &o->container))
            return true;
        *error = std::string("--container: unknown format '") + value + "' (choose ivf, mkv or avi)";
        return false;
    case kOptInputRes:
        return TakeSize(value, &o->input, error);
    case kOptFps:
        return TakeRate(value, &o->input, error);
    case kOptExhaustive:
        o->config.exhaustive = true;
        return true;
    // The options left over carry a plain number and are told apart by TakeNumber's table.
    default:
        return TakeNumber(id, value, o, error);
    }
}

// The container an output's extension names: .ivf, .mkv, .avi; IVF for
// other names and standard output. WebM's codec list has no room for ours.
bool ContainerOfName(const std::string& path, ContainerFormat* format, std::string* error) {
    // A dot before the last slash belongs to a directory: in "out.d/clip" the dot is at 3 and the
    // slash at 5, so the name has no extension. *format then keeps the value the caller put there,
    // kIvf by default in EncoderOptions.
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return true;
    // Lower-cases ASCII letters by hand, independent of the locale, so ".MKV" and ".mkv" name the
    // same container.
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "webm") {
        *error = "'" + path + "': WebM's codec list has no room for Quorvane; name the "
                 "output .mkv (Matroska holds it)";
        return false;
    }
    // No branch is needed for "ivf" or an unknown extension: *format stays as it came in.
    if (ext == "mkv")
        *format = ContainerFormat::kMatroska;
    else if (ext == "avi")
        *format = ContainerFormat::kAvi;
    return true;
}

// UsageText and ParseCommandLine both build their parser here, so the help lists the same options
// that are parsed.
OptionParser MakeParser() { return OptionParser("qvenc", ToolOptions()); }

}  // namespace

const char* UsageText() {
    // Static because the returned pointer refers to this string and must outlive the call; the
    // text is put together once, on the first call.
    static const std::string text =
        "usage: qvenc [options] INPUT OUTPUT.ivf|.mkv|.avi\n"
        "Encodes pictures into an IVF, Matroska or AVI file of Quorvane frames (the\n"
        "container by OUTPUT's extension or --container). INPUT is a Y4M file\n"
        "of progressive 8-bit 4:2:0 pictures, a sequence of PNG files named by a\n"
        "pattern with one %d (frame_%04d.png, numbered from 0 or 1), or raw I420\n"
        "pictures with --input-res. INPUT '-' is standard input (Y4M or raw),\n"
        "OUTPUT '-' standard output; reports go to standard error, and on a\n"
        "terminal a progress line.\n"
        "\n" +
        MakeParser().OptionsHelp() + "\n" + kExitStatusHelp;
    return text.c_str();
}

ParseResult ParseCommandLine(int argc, char** argv, EncoderOptions* o, std::string* error) {
    OptionParser parser = MakeParser();
    std::vector<std::string> operands;
    bool help = false;
    bool version = false;
    // Binds the parser's callback to this call's options and flags by reference; it is used only
    // while Parse runs.
    auto take = [&](int id, const char* value, std::string* why) {
        return TakeOption(id, value, o, why, &help, &version);
    };
    if (!parser.Parse(argc, argv, take, &operands, error))
        return ParseResult::kError;
    // Help goes before version, and both before the operand checks, so "qvenc --help" works
    // without any file names. An option that fails to parse still gives kError, since Parse has
    // returned by then.
    if (help)
        return ParseResult::kHelp;
    if (version)
        return ParseResult::kVersion;
    if (operands.size() != 2) {
        *error = "expected an input (Y4M, PNG files or raw I420) and an output IVF file (see "
                 "qvenc --help)";
        return ParseResult::kError;
    }
    o->input.path = operands[0];
    // TakeSize accepts sides from 1 up, so a width of 0 can only mean that --input-res was not
    // given.
    bool raw = o->input.width != 0;
    // A '%' anywhere in the input's path marks it as a PNG pattern.
    bool sequence = o->input.path.find('%') != std::string::npos;
    if (raw && sequence) {
        *error = "--input-res is for raw I420 input, not for the PNG files '" + o->input.path + "'";
        return ParseResult::kError;
    }
    // TakeRate accepts no zero, so a nonzero rate stands for a given --fps. Y4M input, which is
    // neither raw nor a sequence, is the one kind that refuses it.
    if (!raw && o->input.rate != 0 && !sequence) {
        *error = "--fps is for raw I420 and PNG input; a Y4M file gives its own rate";
        return ParseResult::kError;
    }
    // Raw pictures carry no rate, so 30/1 is filled in here. A PNG sequence without --fps leaves
    // this function with rate 0.
    if (raw && o->input.rate == 0) {
        o->input.rate = 30;
        o->input.scale = 1;
    }
    o->output = operands[1];
    // With --container the extension is not looked at, so even a ".webm" name is accepted then.
    if (!o->container_given && !ContainerOfName(o->output, &o->container, error))
        return ParseResult::kError;
    // Comes last, when the config holds the values of all the options and can be judged as a
    // whole.
    if (!qvenc::ValidateConfig(o->config, error))
        return ParseResult::kError;
    return ParseResult::kRun;
}

}  // namespace qv
