/*
 * Creates and destroys decompressor instances through the component's function table and checks
 * the allocator's blocks against a list taken at the start. StartComponent records everything live
 * at that moment as the component's, so it has to run before the first NewInstance.
 */
#include "fuzz/PluginWorld.h"

namespace qvfuzz {

bool PluginWorld::StartComponent() {
    if (host.CreateComponent() != 0)
        return false;
    component_blocks = allocator.LiveBlocks();
    return true;
}

IVideoDecompressorInstance* PluginWorld::NewInstance() {
    IVideoDecompressorComponent* component = host.component();
    return component->functions->CreateDecompressor(component, 0);
}

void PluginWorld::DeleteInstance(IVideoDecompressorInstance* instance) {
    IVideoDecompressorComponent* component = host.component();
    component->functions->DestroyDecompressor(component, instance);
}

const char* PluginWorld::LeftOver() const {
    if (allocator.bad_deletes() != 0)
        return "a block was released twice or never allocated";
    if (allocator.live_blocks() != component_blocks.size())
        return "blocks left allocated after the instances were destroyed";
    // Equal counts alone could hide a leaked block standing in for a released one; with each
    // component block also live, the two sets match.
    for (const void* block : component_blocks)
        if (!allocator.IsLive(block))
            return "a block of the component was released";
    return nullptr;
}

bool PluginWorld::ComponentAsCheckpointed() const {
    for (const void* block : component_blocks)
        if (!allocator.AsCheckpointed(block))
            return false;
    return true;
}

}  // namespace qvfuzz
