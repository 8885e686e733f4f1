#include "devserver/BatchWriter.h"

#include <algorithm>

namespace devsrv {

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
    int outcome;
    while ((outcome = batch->outcome.load(std::memory_order_acquire)) == kPending)
        batch->outcome.wait(kPending, std::memory_order_acquire);
    return outcome == kStored;
}

void BatchWriter::Run() {
    using Clock = std::chrono::steady_clock;
    auto lastCommit = Clock::time_point::min();
    std::unique_lock lock(mutex_);
    for (;;) {
        writerIdle_ = true;
        queued_.wait(lock, [&] { return stop_ || !open_->records.empty(); });
        writerIdle_ = false;
        if (open_->records.empty()) return;  // stopping with nothing left
        // Busy: the previous commit ended a moment ago, so more rows are on their way. The wait
        // needs no wake-ups from the writers; a full batch or a stop ends it early.
        if (gather_.count() > 0 && Clock::now() - lastCommit < 4 * gather_) {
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
        batch->outcome.notify_all();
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
