/*
 * Turns the per-round times of tasks into two Markdown tables on stdout. Rows hold task indices
 * into the RoundTimes they are printed with, so both must come from the same task list. Each time
 * column is a spread over rounds, and each goal is judged on the median of the per-round ratios.
 */
#include "bench/peers/Report.h"

#include <cstdio>

namespace {

// "<= 1.25 met" or "<= 1.25 not met", judged on the median ratio.
std::string GoalText(double goal, double ratio) {
    // A goal of zero or less means none was set. The unrounded ratio is compared and equality
    // passes: against 0.80, a ratio of 0.8004 prints as 0.800 yet reads "not met".
    if (goal <= 0)
        return "-";
    char text[48];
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
        // Pairs the times round by round, which can differ from dividing the medians: ours 2, 3,
        // 10 against 1, 3, 5 gives ratios 2, 1, 2 and a median of 2, while the medians alone give
        // 1.
        const Spread ratio = RatioSpread(times[row.ours], times[row.peer]);
        // The ratio of the minima may join two different rounds.
        std::printf("| %s | %s | %.2f | %.2f | %.3f | %.3f | %.3f | %.3f | %s | %s |\n",
                    row.what.c_str(), row.level.c_str(), ours.median * row.scale,
                    peer.median * row.scale, ratio.median, ratio.min, ratio.max,
                    ours.min / peer.min, GoalText(row.goal, ratio.median).c_str(),
                    row.note.c_str());
    }
}

void PrintLadder(const std::vector<LadderRow>& rows, const RoundTimes& times,
                 const std::string& reference) {
    std::printf("| size | bpp | C ns/pixel | SIMD ns/pixel (min-max) | SIMD / %s's | C/SIMD "
                "| BGRA ns/pixel ours / libyuv | ours/libyuv (median, min-max) | goal |\n",
                reference.c_str());
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    // Found in a pass of its own because the reference row may come after rows that are divided by
    // it. It stays 0 when no size matches, and the column then prints 0.
    double reference_ns = 0;
    for (const LadderRow& row : rows)
        if (row.size == reference)
            reference_ns = SpreadOf(times[row.simd_task]).median;
    for (const LadderRow& row : rows) {
        const Spread c = SpreadOf(times[row.c_task]);
        const Spread simd = SpreadOf(times[row.simd_task]);
        // C time over SIMD time, so here a larger figure means a greater gain from SIMD.
        const Spread ratio = RatioSpread(times[row.c_task], times[row.simd_task]);
        const Spread bgra = SpreadOf(times[row.bgra_task]);
        const Spread libyuv = SpreadOf(times[row.libyuv_task]);
        const Spread colour = RatioSpread(times[row.bgra_task], times[row.libyuv_task]);
        std::printf("| %s | %.3f | %.3f | %.3f (%.3f-%.3f) | %.2f | %.2f | %.3f / %.3f | %.3f "
                    "(%.3f-%.3f) | %s |\n",
                    row.size.c_str(), row.bpp, c.median * 1e9, simd.median * 1e9, simd.min * 1e9,
                    simd.max * 1e9, reference_ns > 0 ? simd.median / reference_ns : 0,
                    ratio.median, bgra.median * 1e9, libyuv.median * 1e9, colour.median,
                    colour.min, colour.max, GoalText(0.8, colour.median).c_str());
    }
}
