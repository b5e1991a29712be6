// A host that follows HOST.md's courses for a stream of embedded frames (as
// IVF files hold them) into a BGRA buffer, printing one line per frame for a
// comparison with `qvdec --plugin`:
//
//   frame=<n> status=0 size=<w>x<h> md5=<BGRA rows>   decoded
//   frame=<n> status=failed                          not decoded
//   frame=<n> status=skipped                         left out while waiting
//                                                    for a key frame
//
// Each frame's size is asked first, with GetFrameDimensions on a copy of the
// frame's head behind a prefix byte (GetFrameDimensions refuses embedded
// frames); the frame itself is then decoded once, embedded, into a buffer of
// that size. After a failure the instance may hold no decoder, and then
// neither query answers: the host opens one with a DecompressFrame that
// expects a size no frame has, which decodes nothing, and asks again.
// With --resume=key the host then skips frames until EmbeddedIsKeyFrame
// reports a key frame; with --resume=all it decodes every frame, as qvdec
// does.
//
//   plugin_course_host LIB --resume=all|key STREAM.ivf
//   plugin_course_host LIB --make-failing IN.ivf OUT.ivf
//       writes IN's frames with a frame announcing 5000 x 4000 (above the
//       decoder's limit) after the first third and another after the second,
//       so that opens fail in mid-stream
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/Ivf.h"
#include "formats/Md5.h"
#include "plugin/QuorvaneHostInterface.h"
#include "tests/host/LoadedFactory.h"
#include "tests/host/TestFrames.h"
#include "tests/support/CountingAllocator.h"
#include "tools/common/FileSink.h"

namespace {

constexpr uint8_t kPrefixByte = 0x10;
// The picture header's size fields end within its first 10 bytes.
constexpr size_t kHeadBytes = 16;
// The decoder's largest side; a frame announcing more is handed over
// without pixels and fails.
constexpr uint32_t kLargestSide = 4096;
constexpr uint32_t kNoFrameSize = 0xffffffffu;

class CourseHost {
public:
    CourseHost(IVideoDecompressorInstance* instance, bool wait_for_key)
        : instance_(instance), f_(instance->functions), wait_for_key_(wait_for_key) {}

    std::string Frame(std::vector<uint8_t>& frame) {
        if (!AskSize(frame) && !(OpenDecoder(frame) && AskSize(frame)))
            return Failed();
        if (waiting_ && f_->EmbeddedIsKeyFrame(instance_, frame.data(), frame.size(), false) != 1)
            return "status=skipped";
        waiting_ = false;
        if (width_ > kLargestSide || height_ > kLargestSide) {
            Decode(frame, nullptr);
            return Failed();
        }
        pixels_.resize(std::max<size_t>(4, size_t{4} * width_ * height_));
        if (Decode(frame, pixels_.data()) != 1)
            return Failed();
        qv::Md5 md5;
        md5.Update(pixels_.data(), size_t{4} * width_ * height_);
        return "status=0 size=" + std::to_string(width_) + "x" + std::to_string(height_) +
               " md5=" + md5.FinalHex();
    }

private:
    std::string Failed() {
        waiting_ = wait_for_key_;
        return "status=failed";
    }

    // GetFrameDimensions on the frame's head behind a prefix byte; 0 only
    // when the instance holds no decoder.
    bool AskSize(const std::vector<uint8_t>& frame) {
        uint8_t head[1 + kHeadBytes] = {kPrefixByte};
        const size_t copied = std::min(frame.size(), kHeadBytes);
        std::copy(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(copied), head + 1);
        IVideoDecompressDataStruct query{};
        query.data = head;
        query.data_size = static_cast<uint32_t>(1 + copied);
        query.height_ptr = &height_;
        query.width_ptr = &width_;
        return f_->GetFrameDimensions(instance_, &query) == 1;
    }

    // Without a decoder, a decode that expects a size no frame has opens one
    // at the frame's size and decodes nothing.
    bool OpenDecoder(std::vector<uint8_t>& frame) {
        uint8_t unused[4];
        width_ = height_ = kNoFrameSize;
        Decode(frame, unused);
        return true;
    }

    int Decode(std::vector<uint8_t>& frame, uint8_t* pixels) {
        IVideoDecompressDataStruct record{};
        record.data = frame.data();
        record.data_size = static_cast<uint32_t>(frame.size());
        record.embedded = true;
        record.row_bytes = static_cast<int32_t>(4 * width_);
        record.height_ptr = &height_;
        record.width_ptr = &width_;
        record.pixels = pixels;
        return f_->DecompressFrame(instance_, &record);
    }

    IVideoDecompressorInstance* instance_;
    const IVideoDecompressorInstanceFunctions* f_;
    const bool wait_for_key_;
    bool waiting_ = false;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

bool ReadFrames(const char* path, std::vector<std::vector<uint8_t>>* frames,
                qv::IvfHeader* header) {
    qv::IvfReader reader;
    std::string error;
    if (!qv::OpenFileReader(path, &reader, &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    *header = reader.header();
    std::vector<uint8_t> frame;
    uint64_t timestamp = 0;
    qv::IvfStatus status;
    while ((status = reader.ReadFrame(&frame, &timestamp)) == qv::IvfStatus::kOk)
        frames->push_back(frame);
    return status == qv::IvfStatus::kEnd && !frames->empty();
}

int Run(QVComponentFactory factory, bool wait_for_key, const char* path) {
    std::vector<std::vector<uint8_t>> frames;
    qv::IvfHeader header;
    if (!ReadFrames(path, &frames, &header))
        return 1;
    CountingAllocator allocator;
    CFFrameworkObject framework{nullptr, allocator.get()};
    IGenericComponentFunctions* generic_functions = nullptr;
    IGenericComponent* generic = nullptr;
    if (factory(&framework, &generic_functions, &generic) != 0)
        return 1;
    IVideoDecompressorComponent* component = AsVideoDecompressorComponent(generic);
    component->functions->Retain(component);
    IVideoDecompressorInstance* instance = component->functions->CreateDecompressor(component, 0);
    if (instance != nullptr) {
        CourseHost host(instance, wait_for_key);
        for (size_t i = 0; i < frames.size(); ++i)
            std::printf("frame=%zu %s\n", i, host.Frame(frames[i]).c_str());
        component->functions->DestroyDecompressor(component, instance);
    }
    component->functions->Release(component);
    const bool ok =
        instance != nullptr && allocator.live_blocks() == 0 && allocator.bad_deletes() == 0;
    return ok ? 0 : 1;
}

int MakeFailing(const char* in, const char* out) {
    std::vector<std::vector<uint8_t>> frames;
    qv::IvfHeader header;
    if (!ReadFrames(in, &frames, &header))
        return 1;
    BitWriter w;
    PutTestPictureHeader(w, TestPictureOfSize(5000, 4000));
    const std::vector<uint8_t> huge = w.Align().Take();
    const size_t third = frames.size() / 3;
    frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(2 * third + 1), huge);
    frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(third + 1), huge);
    header.frame_count = static_cast<uint32_t>(frames.size());
    qv::IvfWriter writer;
    if (!qv::CreateFileWriter(out, header, &writer))
        return 1;
    for (size_t i = 0; i < frames.size(); ++i)
        if (!writer.WriteFrame(frames[i].data(), frames[i].size(), i))
            return 1;
    return writer.Close() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[2], "--make-failing") == 0)
        return MakeFailing(argv[3], argv[4]);
    const bool all = argc == 4 && std::strcmp(argv[2], "--resume=all") == 0;
    const bool key = argc == 4 && std::strcmp(argv[2], "--resume=key") == 0;
    if (!all && !key) {
        std::fprintf(stderr,
                     "usage: %s LIB --resume=all|key STREAM.ivf\n"
                     "       %s LIB --make-failing IN.ivf OUT.ivf\n",
                     argv[0], argv[0]);
        return 2;
    }
    qvtest::LoadedFactory loaded(argv[1]);
    const int result = loaded.factory() != nullptr ? Run(loaded.factory(), key, argv[3]) : 1;
    return loaded.Unload() && result == 0 ? 0 : 1;
}
