/*
 * Runs a program under test as a child process and turns its end into a status and two strings. A
 * start builds the command line, wires descriptors 0 to 2 and spawns; the caller may then feed or
 * signal the child until Wait closes its input, reaps it and collects what it wrote. Without a
 * terminal the output goes to scratch files rather than pipes, so a child that writes a lot cannot
 * stall while the parent is still feeding it.
 */
#include "tests/tools/ProcessRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/ScratchDir.h"

extern char** environ;

namespace qv_test {
namespace {

// Splits the configured launcher at '|', so a word may hold spaces. With no words left the program
// is started directly.
std::vector<std::string> Emulator() {
    std::vector<std::string> words;
    std::stringstream text(QV_TEST_EMULATOR);
    std::string word;
    while (std::getline(text, word, '|'))
        if (!word.empty())
            words.push_back(word);
    return words;
}

// The counter is shared by all Process objects, so captures of programs that overlap get different
// names.
std::string CaptureFile(const char* what) {
    static int serial = 0;
    return qvtest::ScratchDir() + "/process_" + std::to_string(++serial) + "_" + what;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Reaps a child nobody waited for, which blocks until it ends; its output is dropped.
Process::~Process() {
    CloseInput();
    if (pid_ > 0)
        Wait();
}

bool Process::Start(const std::string& program, const std::vector<std::string>& args,
                    const std::string& stdin_file) {
    err_path_ = CaptureFile("err");
    return Spawn(program, args, stdin_file);
}

bool Process::StartOnTerminal(const std::string& program, const std::vector<std::string>& args,
                              bool output_too) {
    output_on_terminal_ = output_too;
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0)
        return false;
    // The terminal's other side, a device that Spawn opens for the child by this name; Wait must
    // not remove it as it does a capture file.
    err_path_ = ::ptsname(terminal_);
    return Spawn(program, args, "");
}

// Wait calls this after the child has ended. O_NONBLOCK makes the loop stop once the terminal
// holds nothing more, instead of waiting for output.
std::string Process::ReadTerminal() {
    std::string text;
    ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(terminal_, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(terminal_);
    terminal_ = -1;
    return text;
}

bool Process::Spawn(const std::string& program, const std::vector<std::string>& args,
                    const std::string& stdin_file) {
    std::vector<std::string> words = Emulator();
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into `words`, which must stay unchanged until the spawn has returned.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    out_path_ = CaptureFile("out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (stdin_file.empty()) {
        if (::pipe(pipe_fds) != 0)
            return false;
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
        // If the child kept its copy of the write end, it would never see end of input after
        // CloseInput.
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, stdin_file.c_str(), O_RDONLY, 0);
    }
    if (terminal_ >= 0 && output_on_terminal_)
        posix_spawn_file_actions_addopen(&actions, 1, err_path_.c_str(), O_RDWR | O_NOCTTY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (terminal_ >= 0)
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_RDWR | O_NOCTTY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_fds[0] >= 0)
        ::close(pipe_fds[0]);
    // Stays -1 when input comes from a file, so Feed and CloseInput then do nothing.
    input_ = pipe_fds[1];
    // A failed spawn leaves the id unspecified; -1 keeps Signal and Wait from using it.
    if (rc != 0)
        pid_ = -1;
    return rc == 0;
}

void Process::Feed(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (input_ >= 0 && done < bytes.size()) {
        // One write may take only part of the bytes, hence the loop; an error, such as a closed
        // reader, ends it quietly.
        ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
}

void Process::CloseInput() {
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

int Process::Unread() const {
    int n = 0;
    if (input_ < 0 || ::ioctl(input_, FIONREAD, &n) != 0)
        return 0;
    return n;
}

void Process::Signal(int signal_number) const {
    if (pid_ > 0)
        ::kill(pid_, signal_number);
}

ProcessResult Process::Wait() {
    ProcessResult result;
    // A program that reads to the end of its input would otherwise never exit, and waitpid would
    // block.
    CloseInput();
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
        // An exit with 3 gives 3, an end by SIGTERM (15) gives 143; with nothing to wait for, the
        // status stays -1.
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.status = 128 + WTERMSIG(status);
    }
    // The system may give a reaped id to another process, so it must not be signalled or waited
    // for again.
    pid_ = -1;
    result.out = Slurp(out_path_);
    std::remove(out_path_.c_str());
    if (terminal_ >= 0) {
        result.err = ReadTerminal();
        return result;
    }
    result.err = Slurp(err_path_);
    std::remove(err_path_.c_str());
    return result;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<uint8_t>& input) {
    Process p;
    if (!p.Start(program, args))
        return ProcessResult();
    // SIGPIPE would end the test if the program stops reading early.
    signal(SIGPIPE, SIG_IGN);
    p.Feed(input);
    return p.Wait();
}

std::string Qvdec() { return QV_TEST_QVDEC; }
std::string Qvenc() { return QV_TEST_QVENC; }

}  // namespace qv_test
