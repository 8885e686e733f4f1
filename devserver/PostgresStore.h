#pragma once
// PostgresStore: the same tables in PostgreSQL through libpq. A batch is one prepared INSERT per
// table that unnests one array parameter per column, so a batch of any size costs one round trip.
// Writes and reads use separate connections, each behind its own mutex.

#include <memory>
#include <mutex>
#include <string>

#include "devserver/Store.h"

namespace devsrv {

class PostgresStore final : public Store {
public:
    /// Connect to `url` (postgresql://user@host:port/db) and create the tables when absent.
    static std::unique_ptr<PostgresStore> Open(const std::string& url, std::string& error);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    bool WriteBatch(const std::vector<Record>& records) override;
    std::optional<Rows> Query(const std::string& sql, const std::vector<std::string>& params) override;
    bool Clear() override;
    std::string Describe() const override { return described_; }

private:
    struct Conn;
    PostgresStore() = default;
    std::string described_;
    std::mutex writeMutex_;
    std::mutex readMutex_;
    std::unique_ptr<Conn> write_;
    std::unique_ptr<Conn> read_;
};

/// `values` as a PostgreSQL array literal of text: {"a","b\"c"}; nullopt elements are NULL.
std::string ArrayLiteral(const std::vector<std::optional<std::string>>& values);
/// `sql` with every "?" replaced by $1, $2, ... in order.
std::string NumberedParams(const std::string& sql);

}  // namespace devsrv
