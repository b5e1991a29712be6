// Starts a built program as a separate process (through the cross build's
// emulator where there is one), feeds its standard input from a pipe or a
// file, collects its standard output and error, and reports how it ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qv_test {

struct ProcessResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` with `args`. Standard input is a pipe held open by
    // this object (Feed, CloseInput) unless `stdin_file` names a file.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdin_file = "");
    // The same with standard error on a pseudo-terminal, as a person at a
    // terminal sees it, and standard output too with `output_too`; Wait()
    // returns what the terminal received as err.
    bool StartOnTerminal(const std::string& program, const std::vector<std::string>& args,
                         bool output_too = false);
    void Feed(const std::vector<uint8_t>& bytes);
    void CloseInput();
    // Bytes written to the pipe that the program has not read yet.
    int Unread() const;
    void Signal(int signal_number) const;
    ProcessResult Wait();

private:
    bool Spawn(const std::string& program, const std::vector<std::string>& args,
               const std::string& stdin_file);
    std::string ReadTerminal();

    pid_t pid_ = -1;
    int input_ = -1;
    int terminal_ = -1;  // the pseudo-terminal's master side
    bool output_on_terminal_ = false;
    std::string out_path_;
    std::string err_path_;
};

// Starts, feeds `input` (if any) through a pipe, closes it and waits.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<uint8_t>& input = {});

std::string Qvdec();
std::string Qvenc();

}  // namespace qv_test
