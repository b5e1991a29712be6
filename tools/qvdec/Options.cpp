/*
 * Turns the command line into Options. The parser calls TakeOption for each option it meets, which
 * checks and stores that value alone; rules between options wait until the whole line is read, as
 * options may come in any order. ParseOptions then takes the input file, refuses combinations that
 * conflict and lets SettleFrames and SettleOutput fill in what was left open. The first step to
 * fail ends the run of checks with its message in *error.
 */
#include "tools/qvdec/Options.h"

#include <filesystem>
#include <system_error>

#include "tools/common/ToolOptions.h"
#include "tools/qvdec/CpuLevel.h"
#include "tools/qvdec/Muxer.h"

namespace qvdec {
namespace {

// The ids that link a row of ToolOptions to its case in TakeOption. kOutput is its own short
// letter; the rest count up from kFirstToolOption. A new option needs an entry in all three
// places.
enum ToolOption {
    kOutput = 'o',
    kMuxer = qv::kFirstToolOption,
    kLimit,
    kSkip,
    kPlugin,
    kInfo,
    kJson,
    kVerify,
    kFrametimes,
    kConceal,
    kCpu,
    kPngLevel,
    kFrame,
    kTrack,
};

// Built on the first call and kept for the life of the program, so the reference stays valid.
// Parsing and the help text both read this table, which keeps them in step.
const std::vector<qv::OptionSpec>& ToolOptions() {
    using qv::OptionArgument;
    static const std::vector<qv::OptionSpec> options = {
        {kOutput, "output", 'o', OptionArgument::kRequired, "FILE",
         "where to write; '-' is standard output; for png a\n"
         "pattern with %d for the frame number (out_%04d.png),\n"
         "or one file's name for one picture (--limit 1,\n"
         "--frame); a directory (out/) takes frame_%04d.png;\n"
         "without -o, y4m to standard output unless it is a\n"
         "terminal"},
        {kMuxer, "muxer", 0, OptionArgument::kRequired, "NAME",
         "output format: y4m|yuv|png|bgra|framemd5|md5|null\n"
         "(default: from the output's extension; null without -o)"},
        {kLimit, "limit", 0, OptionArgument::kRequired, "N",
         "decode at most N frames after the skipped ones\n"
         "(N from 1; leave it out for every frame)"},
        {kSkip, "skip", 0, OptionArgument::kRequired, "N",
         "decode the first N frames without writing them"},
        {kFrame, "frame", 0, OptionArgument::kRequired, "N",
         "write frame N alone (--skip N --limit 1)"},
        {kPlugin, "plugin", 0, OptionArgument::kOptional, "PATH",
         "decode through the plug-in library as a host does;\n"
         "PATH (a *.so or *.so.N name, or --plugin=PATH) defaults\n"
         "to the library built with qvdec; outputs are then its\n"
         "BGRA pixels: png, bgra, framemd5, md5"},
        {kInfo, "info", 0, OptionArgument::kNone, nullptr,
         "describe the stream from its headers alone (to -o\n"
         "or standard output): container, frames, sizes,\n"
         "duration, bits per pixel; per frame offset, bytes,\n"
         "timestamp, type, size, version, quantiser, extra bytes"},
        {kJson, "json", 0, OptionArgument::kNone, nullptr, "--info as one JSON document"},
        {kVerify, "verify", 0, OptionArgument::kRequired, "MD5",
         "check the md5 output's digest of the decoded\n"
         "pictures against MD5: status 0 when equal, 2 when not"},
        {kFrametimes, "frametimes", 0, OptionArgument::kRequired, "FILE",
         "write each frame's decoding time in microseconds,\none line per frame"},
        {kConceal, "conceal", 0, OptionArgument::kNone, nullptr,
         "show a frame that fails: the macroblocks decoded\n"
         "before the damage and the reference picture in the\n"
         "rest, or the previous picture; it is written to every\n"
         "output and reported as concealed"},
        {kCpu, "cpu", 0, OptionArgument::kRequired, "LEVEL",
         "kernels the core path may use: c, sse2, sse41,\n"
         "avx2 (x86), neon (ARM) or auto (default: the best\n"
         "the CPU has); a level the CPU lacks is refused"},
        {kTrack, "track", 0, OptionArgument::kRequired, "N",
         "decode track N of a Matroska, AVI or MP4 file (as\n"
         "--info lists them; default: the first whose first\n"
         "frame is a Quorvane picture)"},
        {kPngLevel, "png-level", 0, OptionArgument::kRequired, "N",
         "PNG compression, 0 (none, fastest) to 12 (smallest,\n"
         "slowest); default 1"},
    };
    return options;
}

// A shared library's name ends in ".so" or carries a version after it
// ("libx.so.1").
bool LooksLikeLibrary(const char* word) {
    std::string arg = word;
    // A word starting with '-' is the next option, not a library.
    if (arg.empty() || arg[0] == '-')
        return false;
    // The last ".so" must end the word or be followed by a dot. In "libx.so.1" it is found at 4
    // and character 7 is '.', so the word fits; in "clip.sources.ivf" character 7 is 'u', so it
    // does not.
    size_t at = arg.rfind(".so");
    return at != std::string::npos && (at + 3 == arg.size() || arg[at + 3] == '.');
}

// Reads a number from low to UINT32_MAX. The upper bound makes the cast to 32 bits exact, and *out
// is left alone on failure.
bool ParseCount(const char* option, const char* text, uint32_t* out, std::string* error,
                long long low = 0) {
    long long value = 0;
    if (!qv::ParseNumber(option, text, low, UINT32_MAX, &value, error))
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// 32 hex digits, in either case; kept in lower case as the md5 output
// writes them.
bool TakeDigest(const char* value, Options* options, std::string* error) {
    std::string digest = value;
    // Length and digits feed one flag, so a word of the wrong length is refused even if all its
    // characters are hex digits.
    bool hex = digest.size() == 32;
    for (char& c : digest) {
        // Lower-casing comes before the test, which therefore needs only the ranges 0-9 and a-f.
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    }
    // The message quotes value, the word as it was typed, not the lower-cased copy.
    if (!hex) {
        *error = std::string("--verify needs an MD5 digest of 32 hex digits, not '") + value + "'";
        return false;
    }
    options->verify = digest;
    return true;
}

bool TakeMuxer(const char* value, Options* options, std::string* error) {
    // Stored before it is checked; an unknown name stays in options, but the false return ends the
    // parse.
    options->muxer = value;
    if (IsMuxerName(options->muxer))
        return true;
    *error = "--muxer: unknown format '" + options->muxer + "' (choose from " + MuxerNames() +
             ")";
    return false;
}

// Handles one option. The value is null for options without an argument, and for --plugin when no
// path is attached.
bool TakeOption(qv::OptionParser* parser, int id, const char* value, Options* options,
                std::string* error) {
    switch (id) {
    case kOutput:
        options->output = value;
        return true;
    case kMuxer:
        return TakeMuxer(value, options, error);
    case kLimit:
        // Plain 0 gets a message that says what to do instead. Other spellings, such as 00, go on
        // to ParseCount, whose lower bound here is 1.
        if (std::string(value) == "0") {
            *error = "--limit 0 would decode nothing; leave --limit out to decode every frame";
            return false;
        }
        options->limit_given = true;
        return ParseCount("--limit", value, &options->limit, error, 1);
    case kSkip:
        // The number alone cannot show that --skip was given, as with --skip 0. SettleFrames needs
        // to know, to refuse it beside --frame.
        options->skip_given = true;
        return ParseCount("--skip", value, &options->skip, error);
    case kFrame:
        options->frame_given = true;
        return ParseCount("--frame", value, &options->frame, error);
    case kPlugin:
        // The path attached (--plugin=PATH), or as the next word when that
        // names a shared library (--plugin PATH).
        options->use_plugin = true;
        // The next word is taken only if it looks like a library, so in "--plugin clip.ivf" the
        // file remains the input.
        if (value == nullptr)
            value = parser->TakeNextWordIf(LooksLikeLibrary);
        // An empty path stands for the default library.
        options->plugin_path = value != nullptr ? value : "";
        return true;
    case kInfo:
        options->info = true;
        return true;
    case kVerify:
        return TakeDigest(value, options, error);
    case kFrametimes:
        options->frametimes = value;
        return true;
    case kConceal:
        options->conceal = true;
        return true;
    case kJson:
        // --json implies --info, so it works without it.
        options->info = options->json = true;
        return true;
    case kCpu:
        return CpuMaskFromName(value, &options->cpu_mask, error);
    case kPngLevel: {
        long long level = 0;
        // The limits are those declared in Muxer.h, and they fit an int, so the cast below is
        // exact.
        if (!qv::ParseNumber("--png-level", value, kPngLevelMin, kPngLevelMax, &level, error))
            return false;
        options->png_level = static_cast<int>(level);
        return true;
    }
    case kTrack: {
        long long track = 0;
        if (!qv::ParseNumber("--track", value, 0, UINT32_MAX, &track, error))
            return false;
        // Track numbers are held in an int whose negative values mean no choice. Casting
        // 3000000000 directly would give a negative number, so larger values become 2147483647 and
        // still count as a choice.
        options->track = static_cast<int>(track > INT32_MAX ? INT32_MAX : track);
        return true;
    }
    // These three ids come from the shared tool options, not from the enum above.
    case qv::kOptionQuiet:
        options->quiet = true;
        return true;
    case qv::kOptionHelp:
        options->help = true;
        return true;
    case qv::kOptionVersion:
        options->version = true;
        return true;
    default:
        *error = "unrecognised option (see qvdec --help)";
        return false;
    }
}

// An output that names a directory (ending in '/', or one that exists)
// takes one PNG file per frame in it.
bool NamesDirectory(const std::string& output) {
    // With an error code the test does not throw; a path that does not exist or cannot be examined
    // is simply no directory. So "out" counts only if the directory exists, while "out/" always
    // counts. "-" stays standard output whatever the file system holds.
    std::error_code code;
    return !output.empty() && output != "-" &&
           (output.back() == '/' || std::filesystem::is_directory(output, code));
}

// Called only after NamesDirectory returned true, so the output is not empty and back() is valid.
bool SettleDirectory(Options* options, std::string* error) {
    if (!options->muxer.empty() && options->muxer != "png") {
        *error = "-o '" + options->output + "' is a directory, where only png writes (one file "
                 "per frame); name a file for --muxer " + options->muxer;
        return false;
    }
    options->muxer = "png";
    std::string dir = options->output;
    if (dir.back() != '/')
        dir += '/';
    // "out" and "out/" both become "out/frame_%04d.png", in which frame 7 is frame_0007.png.
    options->output = dir + "frame_%04d.png";
    return true;
}

// Without -o or --muxer: --verify and --frametimes are the outputs the run
// is for; otherwise the pictures go to standard output as y4m (which Run
// refuses on a terminal). The plug-in hands out no samples for y4m.
bool SettleDefaultOutput(Options* options, std::string* error) {
    // This test comes before the one for the plug-in, so --plugin with --verify or --frametimes
    // needs no named output.
    if (!options->verify.empty() || !options->frametimes.empty()) {
        options->muxer = "null";
        return true;
    }
    if (options->use_plugin) {
        *error = "--plugin hands out BGRA pixels, not the samples y4m holds: name an output "
                 "(-o out/frame_%04d.png, -o out.bgra, --muxer framemd5) or --muxer null "
                 "to decode only";
        return false;
    }
    options->muxer = "y4m";
    options->output = "-";
    // Tells this choice apart from an -o - that was typed.
    options->output_defaulted = true;
    return true;
}

// Fills in the muxer from the output's name, or the other way round.
bool SettleOutput(Options* options, std::string* error) {
    // With both empty there is nothing to derive one from the other, so the defaults apply. Past
    // this point at least one of them is set.
    if (options->muxer.empty() && options->output.empty())
        return SettleDefaultOutput(options, error);
    // Directories are settled before any guess by extension: an existing directory called
    // shots.png would otherwise pass for a single PNG file. This also sets the muxer, so the guess
    // below is skipped.
    if (NamesDirectory(options->output) && !SettleDirectory(options, error))
        return false;
    // A given --muxer wins over the extension; the name is examined only without one.
    if (options->muxer.empty() && !GuessMuxer(options->output, &options->muxer)) {
        *error = "-o: cannot tell the output format from '" + options->output +
                 "'; give --muxer (" + MuxerNames() + ")";
        return false;
    }
    // A muxer without -o writes to standard output, if its format can. png cannot, as it makes one
    // file per picture, and null keeps an empty output because it writes nothing.
    if (options->output.empty() && options->muxer != "null") {
        if (!MuxerWritesStream(options->muxer)) {
            *error = "--muxer " + options->muxer + " needs -o with a file name pattern";
            return false;
        }
        options->output = "-";
    }
    return true;
}

// --frame N is --skip N --limit 1; one picture may have a file name of its
// own.
bool SettleFrames(Options* options, std::string* error) {
    if (options->frame_given) {
        // The flags are compared, not the values, so even a --skip and --limit that agree with
        // --frame are refused.
        if (options->skip_given || options->limit_given) {
            *error = "--frame N stands for --skip N --limit 1; give --frame or those, not both";
            return false;
        }
        // Frames count from 0, so --frame 7 skips frames 0 to 6 and decodes frame 7 as the only
        // one after them.
        options->skip = options->frame;
        options->limit = 1;
    }
    // Set from the limit, so it holds for --frame N and for a plain --limit 1 alike.
    options->single_picture = options->limit == 1;
    return true;
}

// Exactly one operand is accepted. A second is refused by name rather than ignored, which also
// shows up a stray word after an option that takes none.
bool TakeInput(const std::vector<std::string>& operands, Options* options, std::string* error) {
    if (operands.empty()) {
        *error = "no input file (see qvdec --help)";
        return false;
    }
    if (operands.size() > 1) {
        *error = "more than one input file: '" + operands[1] + "'";
        return false;
    }
    options->input = operands[0];
    return true;
}

// ParseOptions and UsageText each make their own parser, both over the one table.
qv::OptionParser MakeParser() { return qv::OptionParser("qvdec", ToolOptions()); }

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    *options = Options();
    qv::OptionParser parser = MakeParser();
    std::vector<std::string> operands;
    // The parser is captured as well as the options because TakeOption may have to draw the next
    // word from it for --plugin, in the middle of Parse.
    auto take = [&](int id, const char* value, std::string* why) {
        return TakeOption(&parser, id, value, options, why);
    };
    if (!parser.Parse(argc, argv, take, &operands, error))
        return false;
    // Comes before the check for an input, so --help and --version work without a file. Parse has
    // already run, so a bad option it met is still reported.
    if (options->help || options->version)
        return true;
    if (!TakeInput(operands, options, error))
        return false;
    // Checked here rather than in TakeOption, where the other option might not have been read yet.
    if (options->conceal && options->use_plugin) {
        *error = "--conceal needs the decoder core; the plug-in only tells that a frame failed";
        return false;
    }
    // The loaded plug-in keeps its own level: the mask is internal to each
    // copy of the core.
    if (options->use_plugin && options->cpu_mask != ~0u) {
        *error = "--cpu applies to the core path, not to --plugin";
        return false;
    }
    // Returns before the frames and output are settled, since --info writes a text: -o report.txt
    // must not be refused for an extension that names no muxer.
    if (options->info) {
        if (!options->muxer.empty()) {
            *error = "--info decodes nothing and writes no --muxer output";
            return false;
        }
        if (options->output.empty())
            options->output = "-";
        return true;
    }
    // The frames come first, so a clash over --frame is reported before a problem with the output.
    // Neither step reads what the other sets.
    return SettleFrames(options, error) && SettleOutput(options, error);
}

// The list of options is made from the table, so a new row shows up by itself. The text around it
// is written by hand, and its framemd5 line has to follow FrameMd5Line.
std::string UsageText() {
    return "Usage: qvdec INPUT [options]\n"
           "Decodes a Quorvane stream: an IVF file (fourcc QVH3) or a raw file of\n"
           "frames, each preceded by its length as a 4-byte little-endian number.\n"
           "INPUT '-' is standard input; pipes and FIFOs are read as they come.\n"
           "\n" +
           MakeParser().OptionsHelp() +
           "\n"
           "y4m and yuv hold the decoded samples exactly; framemd5 writes one line per\n"
           "frame, frame=<n> status=<code> size=<w>x<h> type=<I|P|D|E> md5=<hex or ->,\n"
           "with the MD5 over the visible Y, U and V rows (BGRA rows with --plugin).\n"
           "Files are written under temporary names and renamed when complete; an\n"
           "output that is the input is refused. A run that stops midway keeps what\n"
           "is complete (the frames before the failure) and says so.\n"
           "\n" +
           qv::kExitStatusHelp;
}

}  // namespace qvdec
