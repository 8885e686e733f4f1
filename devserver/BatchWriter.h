#pragma once
// BatchWriter: group commit in front of a Store. Request threads hand over one record each and
// wait; one writer thread takes everything queued so far (up to maxBatch) and writes it in one
// transaction, then wakes the waiters with the outcome. So a 200 answer means the row is stored,
// and under load the rows of many requests share one commit.
//
// The waiters of a batch sleep on that batch's own flag, not on the shared mutex: when a commit
// ends, its request threads return at once instead of queueing one by one to take the lock back.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "devserver/Store.h"

namespace devsrv {

class BatchWriter {
public:
    /// A commit that starts soon after the previous one first gathers rows for `gather`: under load
    /// a commit then takes tens of rows instead of two or three, and the fixed cost of each
    /// transaction no longer eats the cores the request threads need. Longer windows measured
    /// worse: each request waits out the window, and 64 connections then send less. A row that arrives after
    /// a quiet spell (no commit for 4 x `gather`) is written at once.
    explicit BatchWriter(Store& store, size_t maxBatch = 2048,
                         std::chrono::microseconds gather = std::chrono::microseconds(200));
    /// Writes what is still queued, then stops the writer thread.
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    /// Queue `record` and wait until its batch is written: true when it was stored.
    bool Write(Record record);
    /// Batches and rows written so far (for the stats and the load test).
    uint64_t batches() const;
    uint64_t rows() const;

private:
    enum Outcome : int { kPending, kStored, kFailed };
    struct Batch {
        std::vector<Record> records;
        std::atomic<int> outcome{kPending};  // waited on without the mutex; only its waiters wake
    };
    void Run();

    Store& store_;
    size_t maxBatch_;
    std::chrono::microseconds gather_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable room_;  // the open batch was taken: a full one has room again
    std::shared_ptr<Batch> open_;
    bool stop_ = false;
    bool writerIdle_ = false;  // the writer sleeps on queued_: only then is it worth a wake-up
    std::atomic<uint64_t> batches_{0}, rows_{0};
    std::thread thread_;
};

}  // namespace devsrv
