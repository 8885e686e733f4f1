/*
 * Stores records in a SQLite file and answers queries from it, with one connection for writing and
 * another for reading. Open sets up the writer, its journal mode, the tables and one cached insert
 * per table before it opens the reader. WriteBatch binds each record to its table's cached insert
 * inside one transaction; Query prepares its statement afresh and copies every cell out as text.
 * Each connection is opened without SQLite's own locking, so it must be used under its mutex once
 * the store is shared.
 */
#include "devserver/SqliteStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <map>

namespace devsrv {

namespace {

// sqlite3_errmsg describes the latest call on the connection, so log before making another one.
void LogSqlite(sqlite3* db, const std::string& what) {
    std::fprintf(stderr, "devserver: sqlite: %s: %s\n", what.c_str(),
                 db ? sqlite3_errmsg(db) : "no database");
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

}  // namespace

// A connection with its cached inserts. `inserts` stays empty for the reader.
struct SqliteStore::Db {
    sqlite3* db = nullptr;
    std::map<Table, Stmt> inserts;
    ~Db() {
        inserts.clear();  // statements before the connection
        // sqlite3_close refuses while statements are still open, and the map would otherwise be
        // destroyed only after this body has run.
        if (db) sqlite3_close(db);
    }
    bool Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return true;
        std::fprintf(stderr, "devserver: sqlite: %s: %s\n", sql.c_str(), err ? err : "?");
        // SQLite allocates the message, so it must be released with sqlite3_free, which accepts
        // null.
        sqlite3_free(err);
        return false;
    }
    // Returns an empty Stmt when the SQL does not compile, so callers must test the result before
    // using it.
    Stmt Prepare(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            LogSqlite(db, "prepare " + sql);
        return Stmt(s);
    }
};

SqliteStore::SqliteStore(std::string path) : path_(std::move(path)) {}
SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path, std::string& error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(path));
    auto open = [&](std::unique_ptr<Db>& out) {
        out = std::make_unique<Db>();
        // SQLite usually hands back a handle even when opening fails. It is kept in `out->db`, so
        // the error text can be read from it and ~Db closes it.
        if (sqlite3_open_v2(path.c_str(), &out->db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            error = "cannot open " + path + ": " + (out->db ? sqlite3_errmsg(out->db) : "out of memory");
            return false;
        }
        // Waits up to 5000 ms for a lock held by another connection before giving up with a busy
        // error.
        sqlite3_busy_timeout(out->db, 5000);
        return true;
    };
    if (!open(store->write_)) return nullptr;
    Db& w = *store->write_;
    if (!w.Exec("PRAGMA journal_mode=WAL") || !w.Exec("PRAGMA synchronous=NORMAL")) {
        error = "cannot switch " + path + " to WAL mode";
        return nullptr;
    }
    for (const std::string& sql : CreateTableSql("INTEGER PRIMARY KEY", "REAL"))
        if (!w.Exec(sql)) {
            error = "cannot create the tables in " + path;
            return nullptr;
        }
    // Comes after table creation because preparing an insert looks up its table and columns.
    for (Table t : AllTables()) {
        w.inserts[t] = w.Prepare(InsertSql(t));
        if (!w.inserts[t]) {
            error = "cannot prepare the inserts in " + path;
            return nullptr;
        }
    }
    if (!open(store->read_)) return nullptr;
    return store;
}

// Stores every record or, after a rollback, none. Records are inserted in the order given,
// whatever their tables.
bool SqliteStore::WriteBatch(const std::vector<Record>& records) {
    std::lock_guard lock(writeMutex_);
    Db& w = *write_;
    if (!w.Exec("BEGIN")) return false;
    for (const Record& r : records) {
        sqlite3_stmt* s = w.inserts[r.table].get();
        const TableSchema& schema = SchemaOf(r.table);
        // A statement that has been stepped must be reset before it accepts new values. Reset
        // keeps the old bindings, so they are cleared separately.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        // SQLite numbers parameters from 1. The order follows InsertSql: time, texts, then the
        // optional number.
        int i = 1;
        sqlite3_bind_double(s, i++, r.receivedUtc);
        for (size_t c = 0; c < schema.textColumns.size(); ++c) {
            // Bound without a copy: both arms are lvalues, so `v` never refers to a temporary.
            static const std::string kEmpty;
            // Missing texts become empty strings because the columns are NOT NULL. SQLITE_STATIC
            // makes SQLite read the caller's memory, which `records` keeps alive through the step.
            const std::string& v = c < r.text.size() ? r.text[c] : kEmpty;
            sqlite3_bind_text(s, i++, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        }
        if (schema.numberColumn) {
            if (r.number)
                sqlite3_bind_double(s, i++, *r.number);
            else
                sqlite3_bind_null(s, i++);
        }
        // An insert yields no rows, so success is SQLITE_DONE.
        if (sqlite3_step(s) != SQLITE_DONE) {
            LogSqlite(w.db, "insert");
            sqlite3_reset(s);
            w.Exec("ROLLBACK");
            return false;
        }
    }
    if (!w.Exec("COMMIT")) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        w.Exec("ROLLBACK");
        return false;
    }
    return true;
}

std::optional<Rows> SqliteStore::Query(const std::string& sql, const std::vector<std::string>& params) {
    std::lock_guard lock(readMutex_);
    Stmt s = read_->Prepare(sql);
    if (!s) return std::nullopt;
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s.get(), static_cast<int>(i + 1), params[i].data(),
                          static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Row row;
        int n = sqlite3_column_count(s.get());
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(s.get(), c) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
                continue;
            }
            // The text must be fetched before its length: sqlite3_column_text converts numbers,
            // and the byte count then refers to the converted text. A count of 12 arrives as "12"
            // with length 2, matching the text cells of the PostgreSQL store.
            const unsigned char* text = sqlite3_column_text(s.get(), c);
            int len = sqlite3_column_bytes(s.get(), c);
            row.emplace_back(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(len)));
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error, in which case the rows read so far are dropped rather than
    // returned as a complete answer.
    if (rc != SQLITE_DONE) {
        LogSqlite(read_->db, "query " + sql);
        return std::nullopt;
    }
    return rows;
}

bool SqliteStore::Clear() {
    std::lock_guard lock(writeMutex_);
    bool ok = write_->Exec("BEGIN");
    // After the first failure `ok &&` skips the remaining deletes, and the rollback below restores
    // the tables already emptied.
    for (Table t : AllTables()) ok = ok && write_->Exec(std::string("DELETE FROM ") + SchemaOf(t).name);
    if (ok) return write_->Exec("COMMIT");
    write_->Exec("ROLLBACK");
    return false;
}

}  // namespace devsrv
