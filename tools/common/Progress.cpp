/*
 * Formats the progress and summary texts and writes them to a stream, where a live line is
 * rewritten in place. Start sets the clock that Seconds, and through it each rate, is measured
 * from. Update draws the live line and marks it as standing. Message, Line and Finish clear that
 * line first, so their text never lands behind it.
 */
#include "tools/common/Progress.h"

namespace qv {
namespace {

// Refreshing the line more often only costs time and flicker.
constexpr auto kRefresh = std::chrono::milliseconds(100);

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Gives 0 rather than dividing by zero when no time has passed yet.
double Rate(uint32_t frames, double seconds) { return seconds > 0 ? frames / seconds : 0.0; }

}  // namespace

// 60 frames with no failure in 2 seconds give "60 frames, 0 failed, 2.000 s, 30.0 fps"; the
// concealed count appears only when it is not 0.
std::string SummaryLine(uint32_t frames, uint32_t failures, double seconds, uint32_t concealed) {
    std::string line = std::to_string(frames) + (frames == 1 ? " frame, " : " frames, ") +
                       std::to_string(failures) + " failed, ";
    if (concealed != 0)
        line += std::to_string(concealed) + " concealed, ";
    return line + Fixed(seconds, 3) + " s, " + Fixed(Rate(frames, seconds), 1) + " fps";
}

std::string ProgressText(uint32_t frames, uint32_t total, double seconds, double frame_rate) {
    std::string text = std::to_string(frames);
    if (total != 0)
        text += "/" + std::to_string(total) + " frames (" +
                Fixed(100.0 * frames / total, 0) + "%)";
    else
        text += frames == 1 ? " frame" : " frames";
    double fps = Rate(frames, seconds);
    text += ", " + Fixed(fps, 1) + " fps";
    if (frame_rate > 0)
        text += ", " + Fixed(fps / frame_rate, 2) + "x";
    return text;
}

Progress::Progress(const char* tool, std::FILE* out, bool live, bool summary)
    : tool_(tool), out_(out), live_(live), summary_(summary) {
    Start();
}

// Also resets the refresh clock, but shown_once_ is what lets the first Update through.
void Progress::Start() { start_ = last_ = std::chrono::steady_clock::now(); }

void Progress::SetTotal(uint32_t frames, double frame_rate) {
    total_ = frames;
    frame_rate_ = frame_rate;
}

double Progress::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Update(uint32_t frames) {
    if (!live_)
        return;
    // The first line at once, so that even a short run shows one; then at
    // most one per refresh interval.
    auto now = std::chrono::steady_clock::now();
    if (shown_once_ && now - last_ < kRefresh)
        return;
    shown_once_ = true;
    last_ = now;
    std::string text = ProgressText(frames, total_, Seconds(), frame_rate_);
    // The carriage return goes back over the old line and the escape sequence erases what a longer
    // one left. With no newline written, the flush makes the line appear now.
    std::fprintf(out_, "\r%s: %s\033[K", tool_, text.c_str());
    std::fflush(out_);
    line_shown_ = true;
}

void Progress::ClearLine() {
    if (line_shown_)
        std::fputs("\r\033[K", out_);
    // Cleared here so that several messages in a row erase the line just once.
    line_shown_ = false;
}

void Progress::Message(const std::string& text) {
    ClearLine();
    std::fprintf(out_, "%s: %s\n", tool_, text.c_str());
}

void Progress::Line(const std::string& text) {
    ClearLine();
    std::fprintf(out_, "%s\n", text.c_str());
}

void Progress::Finish(uint32_t frames, uint32_t failures, uint32_t concealed) {
    ClearLine();
    if (summary_)
        std::fprintf(out_, "%s: %s\n", tool_,
                     SummaryLine(frames, failures, Seconds(), concealed).c_str());
    std::fflush(out_);
}

}  // namespace qv
