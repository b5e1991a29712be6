// Every call of DecompressOpen in a fuzz program, the core's own (the stream
// rule's opens at a frame's size, the plug-in's first context) included,
// comes here: the programs link with --wrap for it (fuzz/CMakeLists.txt).
// On an allocator that replays opens, an open of a size it has a record of
// is that record replayed (CheckpointAllocator::ReplayOpen): the same blocks
// at the same addresses with the bytes the recorded open left in them,
// which is what the open would make of them, for a copy instead of the
// decode trees and planes built again. Any other open is the real one, and
// recorded. The core itself is unchanged; the reference runs of the reset
// check replay nothing.
#include "fuzz/CheckpointAllocator.h"
#include "plugin/DecompressDispatch.h"

// DecompressOpen(int, int, IAllocator*) as the linker names it.
extern "C" void* __real__Z14DecompressOpeniiP10IAllocator(int width, int height,
                                                          IAllocator* allocator);

extern "C" void* __wrap__Z14DecompressOpeniiP10IAllocator(int width, int height,
                                                          IAllocator* allocator) {
    qvfuzz::CheckpointAllocator* owner = qvfuzz::CheckpointAllocator::Of(allocator);
    if (owner == nullptr || !owner->replaying())
        return __real__Z14DecompressOpeniiP10IAllocator(width, height, allocator);
    if (void* context = owner->ReplayOpen(width, height))
        return context;
    owner->BeginOpen();
    void* context = __real__Z14DecompressOpeniiP10IAllocator(width, height, allocator);
    owner->EndOpen(width, height, context);
    return context;
}
