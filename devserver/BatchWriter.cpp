#include "devserver/BatchWriter.h"

#include <algorithm>
#include <climits>
#include <optional>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace devsrv {

namespace {

// Sleep until `flag` leaves `value`. On Linux straight on the futex: std::atomic::wait first spins
// and calls sched_yield several times, which on a loaded machine hands the core round the other
// waiters, which only spin in turn.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the futex takes the atomic's own int");
void WaitWhile(std::atomic<int>& flag, int value) {
    while (flag.load(std::memory_order_acquire) == value) {
#ifdef __linux__
        syscall(SYS_futex, reinterpret_cast<int*>(&flag), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
#else
        flag.wait(value, std::memory_order_acquire);
#endif
    }
}

void WakeAll(std::atomic<int>& flag) {
#ifdef __linux__
    syscall(SYS_futex, reinterpret_cast<int*>(&flag), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    flag.notify_all();
#endif
}

}  // namespace

BatchWriter::BatchWriter(Store& store, size_t maxBatch, std::chrono::microseconds gather)
    : store_(store),
      maxBatch_(maxBatch < 1 ? 1 : maxBatch),
      gather_(gather),
      open_(std::make_shared<Batch>()) {
    open_->records.reserve(std::min<size_t>(maxBatch_, 256));
    thread_ = std::thread([this] { Run(); });
}

BatchWriter::~BatchWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    room_.notify_all();
    thread_.join();
}

bool BatchWriter::Write(Record record) {
    std::shared_ptr<Batch> batch;
    bool wake = false;
    {
        std::unique_lock lock(mutex_);
        // A full batch waits for the writer to take it, so one commit never grows without bound.
        room_.wait(lock, [&] { return stop_ || open_->records.size() < maxBatch_; });
        if (stop_) return false;
        batch = open_;
        batch->records.push_back(std::move(record));
        // Only a sleeping writer, or a gathering one whose batch just filled, needs the wake-up.
        wake = writerIdle_ || batch->records.size() == maxBatch_;
        writerIdle_ = false;
    }
    if (wake) queued_.notify_one();
    // The writer sets the outcome once, after the commit.
    WaitWhile(batch->outcome, kPending);
    return batch->outcome.load(std::memory_order_acquire) == kStored;
}

void BatchWriter::Run() {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastCommit;  // none yet: the first row is written at once
    std::unique_lock lock(mutex_);
    for (;;) {
        writerIdle_ = true;
        queued_.wait(lock, [&] { return stop_ || !open_->records.empty(); });
        writerIdle_ = false;
        if (open_->records.empty()) return;  // stopping with nothing left
        // Busy: the previous commit ended a moment ago, so more rows are on their way. The wait
        // needs no wake-ups from the writers; a full batch or a stop ends it early.
        if (gather_.count() > 0 && lastCommit && Clock::now() - *lastCommit < 4 * gather_) {
            queued_.wait_for(lock, gather_, [&] { return stop_ || open_->records.size() >= maxBatch_; });
        }
        std::shared_ptr<Batch> batch = std::move(open_);
        open_ = std::make_shared<Batch>();
        open_->records.reserve(std::min<size_t>(maxBatch_, 256));
        room_.notify_all();
        lock.unlock();
        bool ok = store_.WriteBatch(batch->records);
        lastCommit = Clock::now();
        ++batches_;
        if (ok) rows_ += batch->records.size();
        batch->outcome.store(ok ? kStored : kFailed, std::memory_order_release);
        WakeAll(batch->outcome);
        lock.lock();
    }
}

uint64_t BatchWriter::batches() const {
    return batches_.load();
}

uint64_t BatchWriter::rows() const {
    return rows_.load();
}

}  // namespace devsrv
