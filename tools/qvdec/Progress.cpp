/*
 * Reports decoding progress on a stdio stream: a live line rewritten in place, single messages and
 * a closing summary. Messages and the summary first erase the live line, tracked by line_shown_,
 * so that they start on an empty one. Both the live rate and the final one count from the last
 * Start().
 */
#include "tools/qvdec/Progress.h"

namespace qvdec {
namespace {

// Refreshing the line more often only costs time and flicker.
constexpr auto kRefresh = std::chrono::milliseconds(250);

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// No elapsed time gives 0.0 instead of a division by zero; 50 frames in 2 s give 25.0.
double Rate(uint32_t frames, double seconds) { return seconds > 0 ? frames / seconds : 0.0; }

}  // namespace

std::string SummaryLine(uint32_t frames, uint32_t failures, double seconds) {
    return std::to_string(frames) + (frames == 1 ? " frame, " : " frames, ") +
           std::to_string(failures) + " failed, " + Fixed(seconds, 3) + " s, " +
           Fixed(Rate(frames, seconds), 1) + " fps";
}

Progress::Progress(std::FILE* out, bool live, bool summary)
    : out_(out), live_(live), summary_(summary) {
    Start();
}

// Setting last_ as well holds back the first live line for a full refresh interval.
void Progress::Start() { start_ = last_ = std::chrono::steady_clock::now(); }

double Progress::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Update(uint32_t frames) {
    if (!live_)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < kRefresh)
        return;
    last_ = now;
    std::fprintf(out_, "\rqvdec: %u frames, %s fps", frames,
                 Fixed(Rate(frames, Seconds()), 1).c_str());
    std::fflush(out_);
    line_shown_ = true;
}

void Progress::ClearLine() {
    // Returns to the first column and erases to the line's end; without a live line no escape
    // sequence reaches the stream.
    if (line_shown_)
        std::fputs("\r\033[K", out_);
    line_shown_ = false;
}

void Progress::Message(const std::string& text) {
    ClearLine();
    std::fprintf(out_, "qvdec: %s\n", text.c_str());
}

void Progress::Finish(uint32_t frames, uint32_t failures) {
    ClearLine();
    if (summary_)
        std::fprintf(out_, "qvdec: %s\n", SummaryLine(frames, failures, Seconds()).c_str());
    std::fflush(out_);
}

}  // namespace qvdec
