// Interleaved measurement: every task runs once per round, round after
// round, so that the machine's changing load falls on all of them alike.
// A task is one pass (a whole stream, one picture); each round times a
// calibrated number of passes of each task and keeps the time per item.
// A task's `enter` (a peer's CPU mask, say) runs before its passes and
// outside the timed region; a task marked `fastest` is timed pass by pass
// and keeps the fastest pass of the round (an anchor such as a memcpy, whose
// mean swings with what else ran in the process).
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Task {
    std::string name;
    std::function<void()> pass;
    double items_per_pass = 1;  // frames or pixels one pass handles
    std::function<void()> enter = nullptr;
    bool fastest = false;
};

// Seconds per item, one value per round, for each task in order.
using RoundTimes = std::vector<std::vector<double>>;

// Runs `rounds` rounds after one warm-up round that also sets each task's
// passes per round so that it takes about `seconds_per_task`.
RoundTimes RunRounds(const std::vector<Task>& tasks, int rounds, double seconds_per_task);

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values);
// The per-round ratios a[i] / b[i] of two tasks' times.
Spread RatioSpread(const std::vector<double>& a, const std::vector<double>& b);
