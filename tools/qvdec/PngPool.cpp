/*
 * Compresses pictures to PNG on worker threads and hands them back in submission order. in_flight_
 * owns each job, while waiting_ lends the workers a bare pointer to it; the mutex guards changes
 * to both queues and the done flag. Submit and TakeOldest belong to one calling thread, since
 * HasRoom() and Empty() read in_flight_ without the lock. With no workers, Submit compresses at
 * once and TakeOldest finds the job done.
 */
#include "tools/qvdec/PngPool.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

namespace qvdec {
namespace {

// More threads gain little: the decoder on the calling thread and the disk
// become the limit.
constexpr int kMaxThreads = 8;

// Packs the visible BGRA rows of `picture` into *pixels and describes them
// in *packed.
void CopyPicture(const Picture& picture, std::vector<uint8_t>* pixels, Picture* packed) {
    size_t row = 4 * static_cast<size_t>(picture.width);
    pixels->resize(row * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(pixels->data() + row * static_cast<size_t>(y),
                    picture.plane[0] + y * picture.stride[0], row);
    *packed = picture;
    packed->plane[0] = pixels->data();
    packed->stride[0] = static_cast<ptrdiff_t>(row);
}

}  // namespace

int PngThreadCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    int cpus = CPU_COUNT(&set);
    return cpus > 1 ? std::min(cpus, kMaxThreads) : 0;
}

// Two pictures per thread may be in flight, so 8 threads give a limit of 16; inline mode holds
// one.
PngPool::PngPool(int threads, int level)
    : inline_encoder_(level),
      level_(level),
      limit_(threads > 1 ? 2 * static_cast<size_t>(threads) : 1) {
    if (threads <= 1)
        return;
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
}

PngPool::~PngPool() {
    {
        // A worker in the middle of encoding finishes that picture before it sees stopping_, so
        // the joins must come before in_flight_ frees the job it is using.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void PngPool::Submit(uint32_t index, const Picture& picture) {
    auto job = std::make_unique<PngJob>();
    job->index = index;
    if (threads_.empty()) {
        job->ok = inline_encoder_.Encode(picture, &job->png);
        job->done = true;
        in_flight_.push_back(std::move(job));
        return;
    }
    CopyPicture(picture, &job->pixels, &job->picture);
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(job.get());
    in_flight_.push_back(std::move(job));
    work_.notify_one();
}

std::unique_ptr<PngJob> PngPool::TakeOldest() {
    std::unique_lock<std::mutex> lock(mutex_);
    PngJob* oldest = in_flight_.front().get();
    // Waits for this job alone; later ones may finish first and stay queued, which keeps the
    // order.
    done_.wait(lock, [oldest] { return oldest->done; });
    std::unique_ptr<PngJob> job = std::move(in_flight_.front());
    in_flight_.pop_front();
    return job;
}

void PngPool::Work() {
    PngEncoder encoder(level_);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        PngJob* job = waiting_.front();
        waiting_.pop_front();
        // Encoding runs unlocked; the job stays alive because TakeOldest removes it only after
        // done is set.
        lock.unlock();
        std::vector<uint8_t> png;
        bool ok = encoder.Encode(job->picture, &png);
        lock.lock();
        job->png = std::move(png);
        job->ok = ok;
        job->done = true;
        done_.notify_all();
    }
}

}  // namespace qvdec
