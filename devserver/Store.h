#pragma once
// Store: where the dev server keeps what the game sent. One small interface over two backends:
// SQLite (the embedded default, a file beside the server) and PostgreSQL (libpq, the store a
// studio grows into). Both hold the same four tables with the same columns:
//
//   events    received_at, raw, then the event body's nine members in their documented order
//   revenue   received_at, raw, the revenue body's ten members, amount (Revenue parsed, or NULL)
//   ad_hits   received_at, kind ("impression" | "click"), campaign, bundle_id, placement, creative
//   rejected  received_at, path, reason, bytes
//
// Writes come in batches (one transaction each, prepared statements only); reads are the few
// queries the dashboard, the tests and the tools need, written once in SQL both backends accept
// ("?" marks a parameter). A store is used from many threads: WriteBatch from the batch writer,
// Query from request handlers.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devsrv {

enum class Table { Events, Revenue, AdHits, Rejected };

/// The members of an event body, in the order the game writes them.
inline const std::vector<std::string>& EventMembers() {
    static const std::vector<std::string> m = {
        "AppVersion",      "BundleId",        "EventTime",           "GameEventName", "GameEventValue",
        "TrackerUserIDFA", "TrackerUserIDFV", "TrackerUserPlatform", "Location"};
    return m;
}

/// The members of a revenue body, in the order the game writes them.
inline const std::vector<std::string>& RevenueMembers() {
    static const std::vector<std::string> m = {
        "AppVersion", "BundleId",        "EventTime",       "NetworkName",         "Placement",
        "Revenue",    "TrackerUserIDFA", "TrackerUserIDFV", "TrackerUserPlatform", "Location"};
    return m;
}

/// One row to write. `text` holds the table's text columns in schema order (see TextColumns).
struct Record {
    Table table = Table::Events;
    double receivedUtc = 0;
    std::vector<std::string> text;
    /// revenue: the amount; rejected: the body size in bytes. Absent writes NULL.
    std::optional<double> number;
};

struct TableSchema {
    const char* name;
    std::vector<std::string> textColumns;  ///< after received_at
    const char* numberColumn;              ///< nullptr when the table has none
};

/// Column layout of `t`, shared by both backends.
const TableSchema& SchemaOf(Table t);
/// Every table, in creation order.
const std::vector<Table>& AllTables();

/// Rows of a read query: every value as text, NULL as nullopt.
using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

class Store {
public:
    virtual ~Store() = default;
    /// Write every record in one transaction: all or none. False (logged) when it failed.
    virtual bool WriteBatch(const std::vector<Record>& records) = 0;
    /// Run a read query; "?" placeholders take `params` in order. nullopt (logged) on error.
    virtual std::optional<Rows> Query(const std::string& sql,
                                      const std::vector<std::string>& params = {}) = 0;
    /// Delete every row of every table (the dashboard's reset, the tests).
    virtual bool Clear() = 0;
    /// "sqlite:<path>" or "postgresql://host:port/db" (without credentials).
    virtual std::string Describe() const = 0;
};

/// Open the store a --store argument names: a postgresql:// or postgres:// URL, or a SQLite
/// file path (created with its tables when absent). nullptr, with `error` set, when it cannot.
std::unique_ptr<Store> OpenStore(const std::string& spec, std::string& error);

/// The CREATE TABLE statements for both backends; `idColumn` is the dialect's auto id column.
std::vector<std::string> CreateTableSql(const std::string& idColumn, const std::string& realType);
/// "INSERT INTO t (received_at, ...) VALUES (?, ...)" for one row.
std::string InsertSql(Table t);

}  // namespace devsrv
