/*
 * Callers append to the open batch under one mutex and sleep on that batch's own condition
 * variable, while Run swaps in an empty batch and stores the one it took. Shared ownership keeps a
 * taken batch alive until its last waiter has read the outcome.
 */
#include "devserver/BatchWriter.h"

namespace devsrv {

BatchWriter::BatchWriter(Store& store, size_t maxBatch)
    : store_(store), maxBatch_(maxBatch < 1 ? 1 : maxBatch), open_(std::make_shared<Batch>()) {
    // Started last, because Run uses the mutex and the open batch at once.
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
    std::unique_lock lock(mutex_);
    // A full batch waits for the writer to take it, so one commit never grows without bound.
    room_.wait(lock, [&] { return stop_ || open_->records.size() < maxBatch_; });
    if (stop_) return false;
    std::shared_ptr<Batch> batch = open_;
    batch->records.push_back(std::move(record));
    queued_.notify_one();
    batch->written.wait(lock, [&] { return batch->done; });
    return batch->ok;
}

void BatchWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stop_ || !open_->records.empty(); });
        if (open_->records.empty()) return;  // stopping with nothing left
        std::shared_ptr<Batch> batch = std::move(open_);
        open_ = std::make_shared<Batch>();
        room_.notify_all();
        // The mutex is free during the store call, so callers can fill the next batch meanwhile.
        // Relocking before done and ok are set keeps waiters from missing the wake-up.
        lock.unlock();
        bool ok = store_.WriteBatch(batch->records);
        lock.lock();
        batch->done = true;
        batch->ok = ok;
        ++batches_;
        if (ok) rows_ += batch->records.size();
        batch->written.notify_all();
    }
}

uint64_t BatchWriter::batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
}

uint64_t BatchWriter::rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

}  // namespace devsrv
