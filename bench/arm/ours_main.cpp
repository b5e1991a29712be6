// qv_insn_ours: our decoder's tasks, for counting guest instructions under
// qemu-arm with the insn_count plug-in (see check.sh and run.sh).
#include "bench/arm/Driver.h"
#include "bench/arm/OursTasks.h"

int main(int argc, char** argv) { return RunDriver(argc, argv, kOurTasks, kOurTaskCount); }
