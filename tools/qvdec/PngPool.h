// PNG compression on a small pool of threads. Pictures go in in frame order
// and their files come out in the same order, so what is written, and when a
// failure stops the output, does not depend on the number of threads. At
// most a fixed number of pictures are in flight (each a copy of the BGRA
// picture and its file), which bounds the memory whatever the stream's
// length.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/qvdec/Frame.h"
#include "tools/qvdec/PngEncoder.h"

namespace qvdec {

struct PngJob {
    uint32_t index = 0;           // the frame's number, which names its file
    std::vector<uint8_t> pixels;  // the BGRA rows, packed (threads only)
    Picture picture;
    std::vector<uint8_t> png;  // the file, once done
    bool done = false;
    bool ok = false;
};

class PngPool {
public:
    // `threads` 0 or 1: every picture is compressed by the caller as it is
    // submitted.
    PngPool(int threads, int level);
    ~PngPool();  // drops what is still in flight
    PngPool(const PngPool&) = delete;
    PngPool& operator=(const PngPool&) = delete;

    // Whether another picture can be submitted without waiting.
    bool HasRoom() const { return in_flight_.size() < limit_; }
    bool Empty() const { return in_flight_.empty(); }
    // Takes `picture` (copied when threads compress it); needs HasRoom().
    void Submit(uint32_t index, const Picture& picture);
    // The oldest picture submitted, once compressed; needs !Empty().
    std::unique_ptr<PngJob> TakeOldest();

private:
    void Work();

    PngEncoder inline_encoder_;
    int level_;
    size_t limit_;
    std::deque<std::unique_ptr<PngJob>> in_flight_;  // in frame order
    std::deque<PngJob*> waiting_;                    // not yet taken by a thread
    std::mutex mutex_;
    std::condition_variable work_;  // waiting_ has a job, or stopping
    std::condition_variable done_;  // a job is done
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The threads to compress on: the CPUs this process may run on, at most 8;
// 0 when there is one.
int PngThreadCount();

}  // namespace qvdec
