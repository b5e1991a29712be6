/*
 * Drives a decompressor instance through its function table and records what each frame leaves
 * behind. DecodeAndRead submits one frame and, if that succeeds, reads the picture back at the
 * size the call stored. DecodeAlone repeats this over a stream with a fresh component and
 * instance, and its outcomes can be compared by value with those of another run.
 */
#include "tests/robustness/HostDecoding.h"

#include "tests/robustness/PluginHost.h"
#include "tests/support/CountingAllocator.h"

namespace qvtest {

namespace {

// The current picture, every row through BlitTo32; empty when a row is
// refused.
std::vector<uint32_t> BlitPicture(IVideoDecompressorInstance* instance, uint32_t width,
                                  uint32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        IVideoBlitTo32Struct run{0, static_cast<int32_t>(y), static_cast<int32_t>(width),
                                 pixels.data() + static_cast<size_t>(y) * width};
        // One refused row discards the whole picture, so a partly read one is never returned.
        if (instance->functions->BlitTo32(instance, &run) != 1)
            return {};
    }
    return pixels;
}

}  // namespace

bool operator==(const FrameOutcome& a, const FrameOutcome& b) {
    return a.result == b.result && a.width == b.width && a.height == b.height &&
           a.pixels == b.pixels;
}

FrameOutcome DecodeAndRead(IVideoDecompressorInstance* instance, const Frame& frame) {
    FrameOutcome out;
    // The record takes a pointer to writable data, so the call gets a copy and the caller's frame
    // stays as it is.
    Frame bytes = frame;
    bool flag = true;
    IVideoDecompressDataStruct record{};
    record.data = bytes.data();
    record.data_size = static_cast<uint32_t>(bytes.size());
    record.embedded = true;
    // The call stores the size straight into the outcome, where BlitPicture takes it from below.
    record.height_ptr = &out.height;
    record.width_ptr = &out.width;
    record.flag_ptr = &flag;
    out.result = instance->functions->DecompressFrame(instance, &record);
    // Success is 1 here, unlike the factory's 0. After any other result the pixels stay empty.
    if (out.result == 1)
        out.pixels = BlitPicture(instance, out.width, out.height);
    return out;
}

int IsKeyFrame(IVideoDecompressorInstance* instance, const Frame& frame) {
    return instance->functions->EmbeddedIsKeyFrame(instance, frame.data(), frame.size(), false);
}

std::vector<FrameOutcome> DecodeAlone(const Stream& stream) {
    // Declared before the host so that it is destroyed after it: the host's destructor still
    // releases a component that uses this allocator.
    CountingAllocator allocator;
    std::vector<FrameOutcome> outcomes;
    PluginHost host(allocator.get());
    if (host.CreateComponent() != 0)
        return outcomes;
    IVideoDecompressorInstance* instance = host.CreateInstance();
    if (instance == nullptr)
        return outcomes;
    // A frame that fails still adds an outcome, so indices match those of the stream. An empty
    // result for a stream with frames means that no component or instance could be made.
    for (const Frame& frame : stream.frames)
        outcomes.push_back(DecodeAndRead(instance, frame));
    return outcomes;
}

}  // namespace qvtest
