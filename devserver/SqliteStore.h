#pragma once
// SqliteStore: the embedded default. One file in WAL mode (readers never wait for the writer),
// synchronous=NORMAL (a commit survives a crash of the server; the last ones may be lost to a
// power cut, which a dev server accepts), prepared statements only. Writes go through one
// connection, reads through another, each behind its own mutex.

#include <memory>
#include <mutex>
#include <string>

#include "devserver/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace devsrv {

class SqliteStore final : public Store {
public:
    /// Open (or create) the database file at `path` with its tables. nullptr, `error` set, on failure.
    static std::unique_ptr<SqliteStore> Open(const std::string& path, std::string& error);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool WriteBatch(const std::vector<Record>& records) override;
    std::optional<Rows> Query(const std::string& sql, const std::vector<std::string>& params) override;
    bool Clear() override;
    std::string Describe() const override { return "sqlite:" + path_; }

private:
    struct Db;
    explicit SqliteStore(std::string path);
    std::string path_;
    std::mutex writeMutex_;
    std::mutex readMutex_;
    std::unique_ptr<Db> write_;
    std::unique_ptr<Db> read_;
};

}  // namespace devsrv
