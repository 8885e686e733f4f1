#pragma once
// BatchWriter: group commit in front of a Store. Request threads hand over one record each and
// wait; one writer thread takes everything queued so far (up to maxBatch) and writes it in one
// transaction, then wakes the waiters with the outcome. So a 200 answer means the row is stored,
// and under load the rows of many requests share one commit.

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
    explicit BatchWriter(Store& store, size_t maxBatch = 2048);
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
    struct Batch {
        std::vector<Record> records;
        bool done = false;
        bool ok = false;
        std::condition_variable written;  // only this batch's waiters wake when it is written
    };
    void Run();

    Store& store_;
    size_t maxBatch_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable room_;  // the open batch was taken: a full one has room again
    std::shared_ptr<Batch> open_;
    bool stop_ = false;
    uint64_t batches_ = 0, rows_ = 0;
    std::thread thread_;
};

}  // namespace devsrv
