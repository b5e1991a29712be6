// A tool's messages on the terminal while it works through frames: a
// progress line that refreshes in place (only on a terminal, at most ten
// times a second), per-frame reports, and the closing summary. qvdec and
// qvenc show the same line.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

class Progress {
public:
    // `tool` starts every line; `live`: refresh a progress line;
    // `summary`: print the summary line.
    Progress(const char* tool, std::FILE* out, bool live, bool summary);

    void Start();
    // What the progress line measures against: the frames there are to
    // decode (0: unknown) and the stream's frame rate (0: unknown).
    void SetTotal(uint32_t frames, double frame_rate);
    void Update(uint32_t frames);
    // A message on a line of its own, clear of the progress line.
    void Message(const std::string& text);
    // A line as it stands (no tool name), clear of the progress line.
    void Line(const std::string& text);
    void Finish(uint32_t frames, uint32_t failures, uint32_t concealed = 0);
    double Seconds() const;

private:
    void ClearLine();

    const char* tool_;
    std::FILE* out_;
    bool live_;
    bool summary_;
    bool line_shown_ = false;  // a progress line stands on the terminal now
    bool shown_once_ = false;
    uint32_t total_ = 0;
    double frame_rate_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

std::string SummaryLine(uint32_t frames, uint32_t failures, double seconds,
                        uint32_t concealed = 0);
// "12/60 frames (20%), 97.1 fps, 3.24x": frames done of the total with the
// share done, the decoding rate and its ratio to the stream's own rate; the
// parts that are unknown (total or rate 0) are left out.
std::string ProgressText(uint32_t frames, uint32_t total, double seconds, double frame_rate);

}  // namespace qv
