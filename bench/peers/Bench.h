// The whole comparison: the media named by a manifest, the decoders on both
// sides at both levels, and the tasks they make, measured in one run.
//
// Manifest lines (paths relative to the manifest's folder):
//   clip FILE.y4m                  the source clip of the lines that follow;
//                                  the first one is also the clip of the
//                                  intra-only rows and their JPEGs
//   decode LABEL OURS.ivf PEER.m2v a whole-stream pair
//   intra LABEL OURS.ivf           an intra-only stream (JPEGs are made here)
//   ladder OURS.ivf                a size of the ladder (decode, and the BGRA
//                                  step against libyuv)
#pragma once

#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/peers/JpegPeer.h"
#include "bench/peers/Media.h"
#include "bench/peers/Mpeg2Peer.h"
#include "bench/peers/OurDecoder.h"
#include "bench/peers/Report.h"
#include "bench/peers/Rounds.h"

// Buffers at the start of a page, so that a copy between two of them has the
// same alignment in every process.
template <typename T>
struct PageAligned {
    using value_type = T;
    static constexpr size_t kPage = 4096;
    PageAligned() = default;
    template <typename U>
    explicit PageAligned(const PageAligned<U>&) {}
    T* allocate(size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{kPage}));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{kPage}); }
    template <typename U>
    bool operator==(const PageAligned<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const PageAligned<U>&) const {
        return false;
    }
};

struct OurStream {
    std::string label;
    const Clip* clip = nullptr;  // what it was encoded from
    std::vector<std::vector<uint8_t>> frames;
    int width = 0;
    int height = 0;
    size_t bytes = 0;
};

class Bench {
public:
    bool Load(const std::string& manifest);
    bool Prepare();
    void Run(int rounds, double seconds_per_task);

private:
    bool LoadStream(const std::string& path, const std::string& label, OurStream* stream);
    bool AddDecodePair(const std::string& label, const std::string& ours, const std::string& peer);
    OurDecoder* OpenOurs(const OurStream& stream, unsigned flags);
    size_t AddTask(const std::string& name, std::function<void()> pass, double items,
                   std::function<void()> enter = nullptr, bool fastest = false);
    bool AddDecodeTasks();
    bool AddIntraTasks();
    bool AddColourTasks();
    bool AddLadderTasks();

    std::string folder_;
    std::deque<Clip> clips_;
    std::deque<OurStream> decode_ours_;
    std::deque<std::vector<uint8_t>> decode_peer_;
    std::deque<OurStream> intra_;
    std::deque<OurStream> ladder_;
    std::deque<JpegSet> jpegs_;
    std::vector<std::unique_ptr<OurDecoder>> decoders_;
    Mpeg2Peer mpeg2_[2];  // C, SIMD
    JpegPeer jpeg_[2];
    std::vector<uint8_t, PageAligned<uint8_t>> copy_source_;
    std::vector<uint8_t, PageAligned<uint8_t>> copy_target_;
    std::vector<Task> tasks_;
    std::vector<Task> ladder_tasks_;
    std::vector<Comparison> rows_;
    std::vector<LadderRow> ladder_rows_;
};
