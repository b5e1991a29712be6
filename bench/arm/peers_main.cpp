// qv_insn_peers: the peers' tasks, for counting guest instructions under
// qemu-arm with the insn_count plug-in (see run.sh).
#include "bench/arm/Driver.h"
#include "bench/arm/PeerTasks.h"

int main(int argc, char** argv) { return RunDriver(argc, argv, kPeerTasks, kPeerTaskCount); }
