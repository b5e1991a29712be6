/*
 * Prints measured times as Markdown tables on standard output. Rows refer to tasks by index into
 * the round times, so they must follow the order in which the tasks were run. Time columns
 * summarise each task alone, while the ratio columns compare two tasks round by round.
 */
#include "bench/peers/Report.h"

#include <cstdio>

namespace {

// "<= 1.25 met" or "<= 1.25 not met", judged on the median ratio.
std::string GoalText(double goal, double ratio) {
    if (goal <= 0)
        return "-";
    char text[48];
    // The unrounded ratio is judged: 1.2504 against a goal of 1.25 prints as 1.250 but is not met.
    std::snprintf(text, sizeof text, "<= %.2f %s", goal, ratio <= goal ? "met" : "not met");
    return text;
}

}  // namespace

void PrintComparisons(const std::vector<Comparison>& rows, const RoundTimes& times,
                      const char* unit) {
    std::printf(
        "| task | level | ours %s | peer %s | ours/peer (median) | min | max | of the minima | goal "
        "| matched |\n",
        unit, unit);
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Comparison& row : rows) {
        const Spread ours = SpreadOf(times[row.ours]);
        const Spread peer = SpreadOf(times[row.peer]);
        // This need not equal the quotient of the medians: times 2, 4, 9 against 1, 4, 3 give
        // ratios 2, 1, 3 with median 2, not 4 / 3.
        const Spread ratio = RatioSpread(times[row.ours], times[row.peer]);
        std::printf("| %s | %s | %.2f | %.2f | %.3f | %.3f | %.3f | %.3f | %s | %s |\n",
                    row.what.c_str(), row.level.c_str(), ours.median * row.scale,
                    peer.median * row.scale, ratio.median, ratio.min, ratio.max,
                    ours.min / peer.min, GoalText(row.goal, ratio.median).c_str(),
                    row.note.c_str());
    }
}

void PrintLadder(const std::vector<LadderRow>& rows, const RoundTimes& times) {
    std::printf("| size | bpp | C ns/pixel | SIMD ns/pixel (min-max) | C/SIMD |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const LadderRow& row : rows) {
        const Spread c = SpreadOf(times[row.c_task]);
        const Spread simd = SpreadOf(times[row.simd_task]);
        // C time over SIMD time, so above 1 SIMD is faster. The 1e9 below yields ns/pixel only if
        // the tasks count pixels as items.
        const Spread ratio = RatioSpread(times[row.c_task], times[row.simd_task]);
        std::printf("| %s | %.3f | %.3f | %.3f (%.3f-%.3f) | %.2f |\n", row.size.c_str(), row.bpp,
                    c.median * 1e9, simd.median * 1e9, simd.min * 1e9, simd.max * 1e9,
                    ratio.median);
    }
}
