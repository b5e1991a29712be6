/*
 * Matches the first argument to a task by name, turns the second into the NEON flag and hands the
 * rest to the task's function. The exit status is 2 for a bad command line, 1 when the task
 * reports no items and 0 once the count is printed.
 */
#include "bench/arm/Driver.h"

#include <cstdio>
#include <cstring>

namespace {

int Usage(const char* program, const ArmTask* tasks, int task_count) {
    std::fprintf(stderr, "usage: %s TASK c|neon ARGUMENT...\ntasks:\n", program);
    for (int i = 0; i < task_count; ++i)
        std::fprintf(stderr, "  %s %s\n", tasks[i].name, tasks[i].arguments);
    return 2;
}

}  // namespace

int RunDriver(int argc, char** argv, const ArmTask* tasks, int task_count) {
    if (argc < 3)
        return Usage(argv[0], tasks, task_count);
    const bool neon = std::strcmp(argv[2], "neon") == 0;
    if (!neon && std::strcmp(argv[2], "c") != 0)
        return Usage(argv[0], tasks, task_count);
    for (int i = 0; i < task_count; ++i) {
        if (std::strcmp(argv[1], tasks[i].name) != 0)
            continue;
        // Program, task and level take the first three places, so a task with one argument needs
        // argc to be exactly 4.
        if (argc != 3 + tasks[i].argument_count)
            return Usage(argv[0], tasks, task_count);
        const int items = tasks[i].run(argv + 3, neon);
        if (items <= 0)
            return 1;
        std::printf("items %d\n", items);
        return 0;
    }
    return Usage(argv[0], tasks, task_count);
}
