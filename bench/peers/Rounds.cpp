/*
 * Times a list of tasks in interleaved rounds and condenses the results. RunRounds first runs each
 * task once to choose its pass count, then appends one time per item per round. Position in those
 * vectors is the round number, which RatioSpread relies on to pair two tasks.
 */
#include "bench/peers/Rounds.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    return elapsed.count();
}

// Seconds per pass: the mean over `passes`, or the fastest for a task so
// marked.
double TimePasses(const Task& task, int passes) {
    if (task.enter)
        task.enter();
    if (task.fastest) {
        double fastest = 0;
        for (int i = 0; i < passes; ++i) {
            const auto start = Clock::now();
            task.pass();
            const double once = Seconds(start);
            // The first pass always replaces the initial 0, which no real time could beat.
            fastest = i == 0 || once < fastest ? once : fastest;
        }
        return fastest;
    }
    const auto start = Clock::now();
    for (int i = 0; i < passes; ++i)
        task.pass();
    return Seconds(start) / passes;
}

}  // namespace

RoundTimes RunRounds(const std::vector<Task>& tasks, int rounds, double seconds_per_task) {
    std::vector<int> passes(tasks.size());
    for (size_t t = 0; t < tasks.size(); ++t) {
        // The floor keeps a pass too short for the clock from dividing by zero or giving a huge
        // count.
        const double once = std::max(TimePasses(tasks[t], 1), 1e-7);
        // With 0.03 s per task, a 0.004 s pass runs 7 times; a 0.05 s pass would give 0 and is
        // raised to 1.
        passes[t] = std::max(1, static_cast<int>(seconds_per_task / once));
    }
    RoundTimes times(tasks.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t t = 0; t < tasks.size(); ++t)
            times[t].push_back(TimePasses(tasks[t], passes[t]) / tasks[t].items_per_pass);
    return times;
}

Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    if (values.empty())
        return spread;
    // Sorts the by-value copy, so the caller's round order survives.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.min = values.front();
    spread.max = values.back();
    return spread;
}

Spread RatioSpread(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return SpreadOf(ratios);
}
