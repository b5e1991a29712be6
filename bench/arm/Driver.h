// The command line shared by the counting programs:
//   PROGRAM TASK LEVEL ARGUMENT...
// LEVEL is c or neon. A task prepares its work, runs the measured part
// between qv_count_begin and qv_count_end and returns how many items
// (frames, pictures, copies) that part did; the driver prints
// "items N" on standard output, and the plug-in's count divided by N is the
// cost per item.
#pragma once

struct ArmTask {
    const char* name;
    const char* arguments;  // for the usage text
    int argument_count;
    // The number of items measured, or -1 on failure (after a message).
    int (*run)(char** arguments, bool neon);
};

int RunDriver(int argc, char** argv, const ArmTask* tasks, int task_count);
