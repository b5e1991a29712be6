// Messages on the terminal while decoding: a progress line that refreshes in
// place (only on a terminal), per-frame reports, and the closing summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qvdec {

class Progress {
public:
    // `live`: refresh a progress line; `summary`: print the summary line.
    Progress(std::FILE* out, bool live, bool summary);

    void Start();
    void Update(uint32_t frames);
    // A message on a line of its own, clear of the progress line.
    void Message(const std::string& text);
    void Finish(uint32_t frames, uint32_t failures);
    double Seconds() const;

private:
    void ClearLine();

    std::FILE* out_;
    bool live_;
    bool summary_;
    bool line_shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

std::string SummaryLine(uint32_t frames, uint32_t failures, double seconds);

}  // namespace qvdec
