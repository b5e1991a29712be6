/*
 * Joins the common options and a tool's own into one table, and derives both the getopt_long input
 * and the help text from it, so the two list the same options. Parse hands over each option as the
 * scan meets it and gathers the operands afterwards. The scan position is getopt's global optind,
 * which Parse and TakeNextWordIf share, so two parses must not overlap.
 */
#include "tools/common/ToolOptions.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>

namespace qv {
namespace {

const OptionSpec kCommonOptions[] = {
    {kOptionHelp, "help", 'h', OptionArgument::kNone, nullptr, "this text"},
    {kOptionVersion, "version", 0, OptionArgument::kNone, nullptr, "the version"},
    {kOptionQuiet, "quiet", 'q', OptionArgument::kNone, nullptr, "no progress or summary lines"},
};

constexpr size_t kHelpColumn = 26;

int HasArgument(OptionArgument argument) {
    switch (argument) {
    case OptionArgument::kNone:
        return no_argument;
    case OptionArgument::kRequired:
        return required_argument;
    case OptionArgument::kOptional:
        return optional_argument;
    }
    return no_argument;
}

std::string ShortOptions(const std::vector<OptionSpec>& options) {
    std::string text = ":";  // report a missing value as ':'
    for (const OptionSpec& o : options) {
        if (o.short_name == 0)
            continue;
        text += o.short_name;
        // An optional value gets no mark here, so only the long form can carry one through getopt;
        // the short form arrives with a null value.
        if (o.argument == OptionArgument::kRequired)
            text += ':';
    }
    return text;
}

std::string OptionTitle(const OptionSpec& o) {
    // Six blanks match the width of "  -h, ", which keeps the long names aligned.
    std::string title = o.short_name != 0 ? std::string("  -") + o.short_name + ", " : "      ";
    title += std::string("--") + o.long_name;
    if (o.argument == OptionArgument::kRequired)
        title += std::string(" ") + o.value_name;
    else if (o.argument == OptionArgument::kOptional)
        title += std::string(" [") + o.value_name + "]";
    return title;
}

// The word that caused a getopt error, as typed.
std::string OffendingWord(int argc, char** argv) {
    return optind > 0 && optind <= argc ? argv[optind - 1] : "?";
}

}  // namespace

const char kExitStatusHelp[] =
    "Exit status: 0 success; 1 a bad command line, or an input or output that cannot\n"
    "be used; 2 some frames failed, or a verification did not match; 130 or 143\n"
    "stopped by SIGINT or SIGTERM (the files written until then are complete).\n";

std::string VersionLine(const char* program) {
    return std::string(program) + " " + QV_TOOLS_VERSION;
}

OptionParser::OptionParser(const char* program, std::vector<OptionSpec> tool_options)
    : program_(program), options_(std::begin(kCommonOptions), std::end(kCommonOptions)) {
    options_.insert(options_.end(), tool_options.begin(), tool_options.end());
}

bool OptionParser::Parse(int argc, char** argv, const Take& take,
                         std::vector<std::string>* operands, std::string* error) {
    std::vector<option> table;
    // With a null flag pointer getopt_long returns the id for a long option, but for a short one
    // it returns the letter. An option with both forms therefore needs its letter as its id, as
    // 'h' and 'q' have.
    for (const OptionSpec& o : options_)
        table.push_back({o.long_name, HasArgument(o.argument), nullptr, o.id});
    // getopt_long finds the end of the table by this zero entry.
    table.push_back({nullptr, 0, nullptr, 0});
    const std::string shorts = ShortOptions(options_);
    argc_ = argc;
    argv_ = argv;
    optind = 0;  // a fresh scan, also when parsing again in one process
    // Keeps getopt from printing its own message; the text goes to *error.
    opterr = 0;
    int c;
    const std::string see = std::string(" (see ") + program_ + " --help)";
    while ((c = getopt_long(argc, argv, shorts.c_str(), table.data(), nullptr)) != -1) {
        // Both values are getopt's error returns, so no option may use them as its id.
        if (c == '?' || c == ':') {
            *error = (c == ':' ? "missing value for '" : "unrecognised option '") +
                     OffendingWord(argc, argv) + "'" + see;
            return false;
        }
        if (!take(c, optarg, error))
            return false;
    }
    for (int i = optind; i < argc; ++i)
        operands->push_back(argv[i]);
    return true;
}

const char* OptionParser::TakeNextWordIf(const std::function<bool(const char*)>& accept) {
    // Moving optind on hides the word from getopt, which would otherwise take it as an operand or
    // an option.
    if (optind < argc_ && accept(argv_[optind]))
        return argv_[optind++];
    return nullptr;
}

std::string OptionParser::OptionsHelp() const {
    std::string text;
    for (const OptionSpec& o : options_) {
        std::string title = OptionTitle(o);
        text += title;
        // A title of 24 characters is followed by two blanks; from 25 on the help text starts on
        // the next line.
        if (title.size() + 1 >= kHelpColumn)
            text += "\n" + std::string(kHelpColumn, ' ');
        else
            text += std::string(kHelpColumn - title.size(), ' ');
        for (const char* p = o.help; *p != 0; ++p) {
            text += *p;
            if (*p == '\n')
                text += std::string(kHelpColumn, ' ');
        }
        text += '\n';
    }
    return text;
}

bool ParseNumber(const char* option, const char* text, long long low, long long high,
                 long long* out, std::string* error) {
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // strtoll would also accept leading blanks and '+', so the first character is checked here:
    // "+5" is refused, "-5" goes on to the range check.
    bool digits = text[0] == '-' || (text[0] >= '0' && text[0] <= '9');
    // errno catches overflow, end != text a lone "-", and *end trailing characters as in "12x".
    if (digits && errno == 0 && end != text && *end == 0 && value >= low && value <= high) {
        *out = value;
        return true;
    }
    *error = std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
             std::to_string(high) + ", not '" + text + "'";
    return false;
}

std::string InputName(const std::string& path) {
    return path == "-" ? "standard input" : "'" + path + "'";
}

std::string OutputName(const std::string& path) {
    return path == "-" ? "standard output" : "'" + path + "'";
}

}  // namespace qv
