// Matroska output through libebml and libmatroska, which write the EBML:
// one video track of codec ID V_QUORVANE with the picture size, the frames
// as simple blocks in clusters that start at key frames, the duration, and
// cues pointing at the key frames. The frames are kept until Close, which
// renders the whole file in memory (the seek head and the segment's size are
// written last) and hands it to the sink.
#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/EbmlVoid.h>
#include <ebml/MemIOCallback.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxClusterData.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSeekHead.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxTrackEntryData.h>
#include <matroska/KaxTrackVideo.h>
#include <matroska/KaxTracks.h>

#include <memory>
#include <new>
#include <vector>

#include "formats/ContainerWriter.h"

namespace qv {
namespace {

using namespace libebml;
using namespace libmatroska;

constexpr uint64_t kTimecodeScale = 1000000;  // block times in milliseconds
// A block's time is 16 bits from its cluster's: clusters end well before.
constexpr uint64_t kMaxClusterNs = 30ull * 1000000000ull;
constexpr char kCodecId[] = "V_QUORVANE";
constexpr char kVfwCodecId[] = "V_MS/VFW/FOURCC";
constexpr size_t kBitmapInfoSize = 40;

// The BITMAPINFOHEADER of the VFW form: size, width, height, one plane, 12
// bits per pixel (the decoded 4:2:0 picture), compression QVH3.
std::vector<uint8_t> BitmapInfo(int width, int height) {
    std::vector<uint8_t> b(kBitmapInfoSize, 0);
    auto put32 = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, kBitmapInfoSize);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    b[12] = 1;
    b[14] = 12;
    const char fourcc[] = "QVH3";
    for (int i = 0; i < 4; ++i)
        b[16 + static_cast<size_t>(i)] = static_cast<uint8_t>(fourcc[i]);
    put32(20, static_cast<uint32_t>(width * height * 3 / 2));
    return b;
}
constexpr uint64_t kSeekHeadRoom = 200;

struct Frame {
    std::vector<uint8_t> data;
    bool key;
};

class MatroskaWriter : public ContainerWriter {
public:
    bool Open(std::unique_ptr<ByteSink> sink, const VideoStreamInfo& info) override {
        sink_ = std::move(sink);
        info_ = info;
        if (info.rate == 0 || info.scale == 0)
            return Fail("frame rate " + std::to_string(info.rate) + "/" +
                        std::to_string(info.scale));
        return true;
    }
    bool WriteFrame(const uint8_t* data, size_t size, bool key) override {
        frames_.push_back({std::vector<uint8_t>(data, data + size), key});
        return true;
    }
    bool Close() override {
        if (sink_ == nullptr)
            return error().empty();
        MemIOCallback out;
        Render(&out);
        bool ok = sink_->Write(out.GetDataBuffer(), static_cast<size_t>(out.GetDataBufferSize()));
        ok = sink_->Finish() && ok;
        sink_.reset();
        frames_.clear();
        return ok || Fail("cannot write");
    }

private:
    uint64_t TimeNs(size_t frame) const {
        return static_cast<uint64_t>(frame) * info_.scale * 1000000000ull / info_.rate;
    }

    void Render(MemIOCallback* out) {
        EbmlHead head;
        GetChild<EDocType>(head).SetValue("matroska");
        GetChild<EDocTypeVersion>(head).SetValue(4);
        GetChild<EDocTypeReadVersion>(head).SetValue(2);
        head.Render(*out, true);

        KaxSegment segment;
        segment.WriteHead(*out, 8);
        const uint64_t segment_start = out->getFilePointer();
        EbmlVoid room;
        room.SetSize(kSeekHeadRoom);
        room.Render(*out);
        KaxSeekHead seek_head;

        KaxInfo& info = GetChild<KaxInfo>(segment);
        GetChild<KaxTimecodeScale>(info).SetValue(kTimecodeScale);
        GetChild<KaxDuration>(info).SetValue(static_cast<double>(TimeNs(frames_.size())) /
                                             kTimecodeScale);
        GetChild<KaxMuxingApp>(info).SetValueUTF8("libmatroska");
        GetChild<KaxWritingApp>(info).SetValueUTF8("qvenc");
        info.Render(*out);
        seek_head.IndexThis(info, segment);

        KaxTracks& tracks = GetChild<KaxTracks>(segment);
        KaxTrackEntry& track = GetChild<KaxTrackEntry>(tracks);
        track.SetGlobalTimecodeScale(kTimecodeScale);
        GetChild<KaxTrackNumber>(track).SetValue(1);
        GetChild<KaxTrackUID>(track).SetValue(1);
        GetChild<KaxTrackType>(track).SetValue(track_video);
        if (info_.matroska_vfw) {
            GetChild<KaxCodecID>(track).SetValue(kVfwCodecId);
            const std::vector<uint8_t> bitmap = BitmapInfo(info_.width, info_.height);
            GetChild<KaxCodecPrivate>(track).CopyBuffer(bitmap.data(),
                                                        static_cast<uint32>(bitmap.size()));
        } else {
            GetChild<KaxCodecID>(track).SetValue(kCodecId);
        }
        GetChild<KaxTrackDefaultDuration>(track).SetValue(TimeNs(1));
        KaxTrackVideo& video = GetChild<KaxTrackVideo>(track);
        GetChild<KaxVideoPixelWidth>(video).SetValue(static_cast<uint64>(info_.width));
        GetChild<KaxVideoPixelHeight>(video).SetValue(static_cast<uint64>(info_.height));
        tracks.Render(*out);
        seek_head.IndexThis(tracks, segment);

        KaxCues cues;
        cues.SetGlobalTimecodeScale(kTimecodeScale);
        RenderClusters(out, segment, track, &cues);
        if (cues.ListSize() != 0) {
            cues.Render(*out);
            seek_head.IndexThis(cues, segment);
        }
        room.ReplaceWith(seek_head, *out);
        segment.ForceSize(out->getFilePointer() - segment_start);
        segment.OverwriteHead(*out);
    }

    void RenderClusters(MemIOCallback* out, KaxSegment& segment, KaxTrackEntry& track,
                        KaxCues* cues) {
        size_t n = 0;
        while (n < frames_.size()) {
            // The cluster owns each blob's block and deletes it with itself;
            // the blob's destructor would delete it again. So the blobs live
            // in storage freed after the cluster, their destructors not run.
            std::vector<std::unique_ptr<unsigned char[]>> blobs;
            KaxCluster cluster;
            cluster.SetParent(segment);
            cluster.SetPreviousTimecode(TimeNs(n), kTimecodeScale);
            cluster.InitTimecode(TimeNs(n) / kTimecodeScale, kTimecodeScale);
            uint64_t start = TimeNs(n);
            do {
                blobs.push_back(std::make_unique<unsigned char[]>(sizeof(KaxBlockBlob)));
                auto* blob = new (blobs.back().get()) KaxBlockBlob(BLOCK_BLOB_ALWAYS_SIMPLE);
                blob->SetParent(cluster);
                Frame& frame = frames_[n];
                auto* buffer = new DataBuffer(frame.data.data(),
                                              static_cast<uint32>(frame.data.size()), nullptr, true);
                blob->AddFrameAuto(track, TimeNs(n), *buffer, LACING_NONE);
                static_cast<KaxSimpleBlock&>(*blob).SetKeyframe(frame.key);
                cluster.AddBlockBlob(blob);
                if (frame.key)
                    cues->AddBlockBlob(*blob);
                ++n;
            } while (n < frames_.size() && !frames_[n].key && TimeNs(n) - start < kMaxClusterNs);
            cluster.Render(*out, *cues);
            cluster.ReleaseFrames();
        }
    }

    std::unique_ptr<ByteSink> sink_;
    VideoStreamInfo info_;
    std::vector<Frame> frames_;
};

}  // namespace

std::unique_ptr<ContainerWriter> CreateMatroskaWriter() {
    return std::make_unique<MatroskaWriter>();
}

}  // namespace qv
