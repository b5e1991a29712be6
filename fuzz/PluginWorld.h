// What the plug-in targets set up and check alike: an allocator that can
// restore a checkpoint, a host with one component on it, instances made and
// destroyed through the component's table (not tracked by the host, so that
// kept instances outlive every input), and the check that destroying them
// gave every block back.
#pragma once

#include <cstddef>
#include <vector>

#include "fuzz/CheckpointAllocator.h"
#include "tests/robustness/PluginHost.h"

namespace qvfuzz {

struct PluginWorld {
    CheckpointAllocator allocator;
    qvtest::PluginHost host{allocator.get()};
    std::vector<const void*> component_blocks;

    // Makes the component and records its blocks; false if it failed.
    bool StartComponent();
    // Null when the component refuses.
    IVideoDecompressorInstance* NewInstance();
    void DeleteInstance(IVideoDecompressorInstance* instance);
    // Why the blocks are not exactly the component's, none released twice
    // or never allocated; null when they are.
    const char* LeftOver() const;
    // Every block of the component holds the bytes it had at the
    // checkpoint.
    bool ComponentAsCheckpointed() const;
};

}  // namespace qvfuzz
