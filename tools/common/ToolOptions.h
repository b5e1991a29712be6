// The command-line layer qvdec and qvenc share: one option table per tool
// with the options every tool has (-h/--help, --version, -q/--quiet), help
// text made from the table, numbers checked with messages that name the
// option and the value, one spelling for file names in messages, and the
// exit statuses both tools use.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv {

enum ExitStatus {
    kExitOk = 0,
    kExitUsage = 1,   // bad command line, or an input or output that cannot be used
    kExitFailed = 2,  // frames failed, or a verification did not match
    // Stopped by SIGINT or SIGTERM: 128 + the signal (130, 143).
};

// The exit-status paragraph of both tools' --help texts.
extern const char kExitStatusHelp[];

// The tools' version, "<program> <version>".
std::string VersionLine(const char* program);

// Options every tool has, by these ids; a tool's own ids start at kFirstToolOption.
enum CommonOption { kOptionHelp = 'h', kOptionQuiet = 'q', kOptionVersion = 1000 };
constexpr int kFirstToolOption = 1001;

enum class OptionArgument { kNone, kRequired, kOptional };

struct OptionSpec {
    int id;
    const char* long_name;
    char short_name;  // 0: none
    OptionArgument argument;
    const char* value_name;  // shown in the help text
    const char* help;        // may hold newlines for more lines
};

class OptionParser {
public:
    // `tool_options` come after the common ones in the help text.
    OptionParser(const char* program, std::vector<OptionSpec> tool_options);

    // Calls take(id, value) for every option (value null without one) and
    // collects the other words in *operands. False with *error set for an
    // unknown option, a missing value, or a take() that refuses.
    using Take = std::function<bool(int id, const char* value, std::string* error)>;
    bool Parse(int argc, char** argv, const Take& take, std::vector<std::string>* operands,
               std::string* error);
    // Inside take(): consumes the next word when accept(word) says so
    // (for options whose value may follow as a separate word).
    const char* TakeNextWordIf(const std::function<bool(const char*)>& accept);

    // The options part of the --help text.
    std::string OptionsHelp() const;
    const char* program() const { return program_; }

private:
    const char* program_;
    std::vector<OptionSpec> options_;
    int argc_ = 0;
    char** argv_ = nullptr;
};

// A whole number in low..high; otherwise false with *error naming the option
// ("--qp needs a whole number from 1 to 31, not '0'").
bool ParseNumber(const char* option, const char* text, long long low, long long high,
                 long long* out, std::string* error);

// A file name as messages show it: 'name' in quotes, "standard input" or
// "standard output" for "-".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

}  // namespace qv
