/*
 * Stores records in PostgreSQL and answers queries from it, over two libpq connections that each
 * have a mutex. Open connects the writer, creates the tables, prepares one insert per table and
 * then connects the reader. WriteBatch turns records into one array per column and runs those
 * inserts in a single transaction, while Query sends SQL with numbered parameters and returns text
 * cells. Both paths go through Conn, which logs errors and reopens a lost connection. The prepared
 * statements belong to the server session, so a reopened writer has to prepare them again before
 * it can insert.
 */
#include "devserver/PostgresStore.h"

#include <libpq-fe.h>

#include <cstdio>

namespace devsrv {

namespace {

// Frees a libpq result on every way out of a function, early returns included.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Seventeen significant digits let the server read back exactly the same double: 0.1 is sent as
// 0.10000000000000001. The longest such text is 24 characters, so the buffer is large enough.
std::string PlainNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The URL without a password, for logs and the dashboard.
std::string WithoutPassword(const std::string& url) {
    auto scheme = url.find("://");
    auto at = url.find('@');
    if (scheme == std::string::npos || at == std::string::npos) return url;
    auto colon = url.find(':', scheme + 3);
    if (colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon) + url.substr(at);
}

// Parameters are numbered in column order: time, texts, then the optional number. For the rejected
// table this gives "INSERT INTO rejected (received_at, path, reason, bytes) SELECT * FROM
// unnest($1::float8[], $2::text[], $3::text[], $4::float8[])". WriteBatch must fill its arrays in
// the same order, because SELECT * matches by position.
std::string InsertUnnestSql(Table t) {
    const TableSchema& s = SchemaOf(t);
    std::string cols = "received_at", args = "$1::float8[]";
    int n = 2;
    for (const std::string& c : s.textColumns) {
        cols += ", " + c;
        args.append(", $").append(std::to_string(n++)).append("::text[]");
    }
    if (s.numberColumn) {
        cols += std::string(", ") + s.numberColumn;
        args.append(", $").append(std::to_string(n++)).append("::float8[]");
    }
    return std::string("INSERT INTO ") + s.name + " (" + cols + ") SELECT * FROM unnest(" + args + ")";
}

}  // namespace

// Owns one connection and closes it on destruction. It does no locking itself: WriteBatch, Query
// and Clear hold the matching mutex while they use it.
struct PostgresStore::Conn {
    PGconn* conn = nullptr;
    ~Conn() {
        if (conn) PQfinish(conn);
    }
    bool Ok(const Result& r, const char* what) {
        // A null result, which libpq gives when it is out of memory or could not send the command,
        // counts as a failure. The format has no line break because libpq's messages end with
        // their own.
        auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
        std::fprintf(stderr, "devserver: postgresql: %s: %s", what, PQerrorMessage(conn));
        return false;
    }
    bool Exec(const std::string& sql) { return Ok(Result(PQexec(conn, sql.c_str())), sql.c_str()); }
    /// A connection the server dropped (a restart, an idle timeout) is opened again once, with
    /// its prepared statements, rather than failing every request until the dev server restarts.
    bool Revive(bool prepareInserts) {
        // PQstatus reads libpq's local state without asking the server, so this check costs no
        // round trip.
        if (PQstatus(conn) == CONNECTION_OK) return true;
        std::fprintf(stderr, "devserver: postgresql: connection lost; reconnecting\n");
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK) return false;
        // PQreset starts a new session, so session settings are lost and must be set again, as
        // must the prepared inserts.
        Exec("SET client_min_messages = warning");
        return !prepareInserts || PrepareInserts();
    }
    bool PrepareInserts() {
        // Each statement carries its table's name, which is how WriteBatch finds it again.
        for (Table t : AllTables())
            if (!Ok(Result(PQprepare(conn, SchemaOf(t).name, InsertUnnestSql(t).c_str(), 0, nullptr)),
                    "prepare"))
                return false;
        return true;
    }
};

// Each non-null element is quoted, so commas, braces, empty strings and the word NULL inside a
// value stay data. The values a"b, nullopt and an empty string give {"a\"b",NULL,""}.
std::string ArrayLiteral(const std::vector<std::optional<std::string>>& values) {
    std::string out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        if (!values[i]) {
            out += "NULL";
            continue;
        }
        out += '"';
        for (char c : *values[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// Every "?" counts, even one inside a quoted SQL literal, so queries must use the character for
// parameters alone. "a = ? AND b = ?" becomes "a = $1 AND b = $2".
std::string NumberedParams(const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out.append("$").append(std::to_string(++n));
        else
            out += c;
    }
    return out;
}

// Defined here because destroying the unique_ptr members needs the complete Conn type.
PostgresStore::~PostgresStore() = default;

// The tables must exist before the inserts are prepared, since the server checks table and column
// names at that point. On failure the local store is destroyed, which closes whatever was opened.
std::unique_ptr<PostgresStore> PostgresStore::Open(const std::string& url, std::string& error) {
    std::unique_ptr<PostgresStore> store(new PostgresStore());
    store->described_ = WithoutPassword(url);
    auto connect = [&](std::unique_ptr<Conn>& out) {
        out = std::make_unique<Conn>();
        out->conn = PQconnectdb(url.c_str());
        // libpq normally returns a connection object even when connecting fails, and that object
        // holds the error text; null means it could not be allocated.
        if (!out->conn || PQstatus(out->conn) != CONNECTION_OK) {
            error = "cannot connect to " + store->described_ + ": " +
                    (out->conn ? PQerrorMessage(out->conn) : "out of memory");
            while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
            return false;
        }
        // Hides the notices that CREATE ... IF NOT EXISTS gives for tables and indexes already
        // present.
        out->Exec("SET client_min_messages = warning");
        return true;
    };
    if (!connect(store->write_)) return nullptr;
    for (const std::string& sql : CreateTableSql("BIGSERIAL PRIMARY KEY", "DOUBLE PRECISION"))
        if (!store->write_->Exec(sql)) {
            error = "cannot create the tables in " + store->described_;
            return nullptr;
        }
    if (!store->write_->PrepareInserts()) {
        error = "cannot prepare the inserts in " + store->described_;
        return nullptr;
    }
    if (!connect(store->read_)) return nullptr;
    return store;
}

// Stores the whole batch or none of it; false means that the transaction was not confirmed as
// committed.
bool PostgresStore::WriteBatch(const std::vector<Record>& records) {
    std::lock_guard lock(writeMutex_);
    Conn& w = *write_;
    // A dropped connection shows only when a command fails: then it is opened again once.
    if (!w.Revive(true)) return false;
    // Retrying BEGIN is harmless because no row has been sent yet. Failures after this point are
    // reported to the caller without a retry.
    if (!w.Exec("BEGIN") && (!w.Revive(true) || !w.Exec("BEGIN"))) return false;
    for (Table t : AllTables()) {
        const TableSchema& s = SchemaOf(t);
        // One list per column, laid out as in InsertUnnestSql. Each matching record adds one entry
        // to every list, which keeps the arrays equally long and the rows aligned.
        std::vector<std::vector<std::optional<std::string>>> columns(1 + s.textColumns.size() +
                                                                     (s.numberColumn ? 1 : 0));
        for (const Record& r : records) {
            if (r.table != t) continue;
            size_t c = 0;
            columns[c++].emplace_back(PlainNumber(r.receivedUtc));
            // A record with fewer texts than the table has columns is padded with empty strings,
            // because the text columns are NOT NULL.
            for (size_t i = 0; i < s.textColumns.size(); ++i)
                columns[c++].emplace_back(i < r.text.size() ? r.text[i] : std::string());
            if (s.numberColumn)
                columns[c].emplace_back(r.number ? std::optional(PlainNumber(*r.number)) : std::nullopt);
        }
        if (columns[0].empty()) continue;
        std::vector<std::string> literals;
        for (const auto& col : columns) literals.push_back(ArrayLiteral(col));
        // These pointers refer into `literals`, which must stay unchanged until the statement has
        // run.
        std::vector<const char*> values;
        for (const std::string& l : literals) values.push_back(l.c_str());
        Result r(PQexecPrepared(w.conn, s.name, static_cast<int>(values.size()), values.data(), nullptr,
                                nullptr, 0));
        if (!w.Ok(r, "insert")) {
            // After an error the server refuses further commands in the transaction, so it must be
            // ended before the connection can take another batch.
            w.Exec("ROLLBACK");
            return false;
        }
    }
    if (!w.Exec("COMMIT")) {
        w.Exec("ROLLBACK");
        return false;
    }
    return true;
}

std::optional<Rows> PostgresStore::Query(const std::string& sql, const std::vector<std::string>& params) {
    std::lock_guard lock(readMutex_);
    if (!read_->Revive(false)) return std::nullopt;
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    auto run = [&] {
        return Result(PQexecParams(read_->conn, NumberedParams(sql).c_str(), static_cast<int>(values.size()),
                                   nullptr, values.data(), nullptr, nullptr, 0));
    };
    Result r = run();
    // The query is run a second time only when the connection was lost. An error in the SQL itself
    // leaves the connection OK and returns nullopt at once.
    if (!read_->Ok(r, sql.c_str()) && (PQstatus(read_->conn) == CONNECTION_OK || !read_->Revive(false) ||
                                       !read_->Ok(r = run(), sql.c_str())))
        return std::nullopt;
    Rows rows;
    int n = PQntuples(r.get()), cols = PQnfields(r.get());
    for (int i = 0; i < n; ++i) {
        Row row;
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(r.get(), i, c))
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(PQgetvalue(r.get(), i, c), PQgetlength(r.get(), i, c)));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool PostgresStore::Clear() {
    std::lock_guard lock(writeMutex_);
    if (!write_->Revive(true)) return false;
    std::string sql = "TRUNCATE";
    // Builds "TRUNCATE events, revenue, ad_hits, rejected", which relies on Events being first in
    // AllTables. Being one statement, it empties all the tables or none.
    for (Table t : AllTables()) sql += std::string(t == Table::Events ? " " : ", ") + SchemaOf(t).name;
    return write_->Exec(sql);
}

}  // namespace devsrv
