/*
 * Defines the tables shared by both databases and picks the database to open. SchemaOf is the
 * single source of column names and their order, from which CreateTableSql and InsertSql build
 * their statements; the stores fill parameters in that same order. OpenStore chooses the
 * implementation from the form of its argument.
 */
#include "devserver/Store.h"

#include "devserver/PostgresStore.h"
#include "devserver/SqliteStore.h"

namespace devsrv {

namespace {

std::vector<std::string> SnakeCase(const std::vector<std::string>& members) {
    // "GameEventName" -> "game_event_name"; "TrackerUserIDFA" -> "tracker_user_idfa".
    std::vector<std::string> out;
    for (const std::string& m : members) {
        std::string s;
        for (size_t i = 0; i < m.size(); ++i) {
            char c = m[i];
            bool upper = c >= 'A' && c <= 'Z';
            bool prevLower = i > 0 && m[i - 1] >= 'a' && m[i - 1] <= 'z';
            // An underscore goes only between a lower-case letter and a capital, so runs of
            // capitals stay together. A digit is not lower-case: "Level2Name" becomes
            // "level2name".
            if (upper && prevLower) s += '_';
            s += upper ? static_cast<char>(c - 'A' + 'a') : c;
        }
        out.push_back(s);
    }
    return out;
}

// Puts "raw" first, so the first text of an event or revenue record lands in that column and the
// member values follow.
std::vector<std::string> WithRaw(std::vector<std::string> columns) {
    columns.insert(columns.begin(), "raw");
    return columns;
}

}  // namespace

// Each schema is built once, on first use, and the returned references stay valid while the
// program runs. A null number column means that the table has none.
const TableSchema& SchemaOf(Table t) {
    static const TableSchema events{"events", WithRaw(SnakeCase(EventMembers())), nullptr};
    static const TableSchema revenue{"revenue", WithRaw(SnakeCase(RevenueMembers())), "amount"};
    static const TableSchema hits{
        "ad_hits", {"kind", "campaign", "bundle_id", "placement", "creative"}, nullptr};
    static const TableSchema rejected{"rejected", {"path", "reason"}, "bytes"};
    switch (t) {
        case Table::Events:
            return events;
        case Table::Revenue:
            return revenue;
        case Table::AdHits:
            return hits;
        case Table::Rejected:
            break;
    }
    return rejected;
}

// Events must stay first: PostgresStore::Clear uses it to decide where the commas go.
const std::vector<Table>& AllTables() {
    static const std::vector<Table> all = {Table::Events, Table::Revenue, Table::AdHits, Table::Rejected};
    return all;
}

// The two stores pass their own id and floating-point types. Existing tables are left as they are,
// so a changed column list does not reach a database created earlier. The number column may be
// null, unlike the time and texts.
std::vector<std::string> CreateTableSql(const std::string& idColumn, const std::string& realType) {
    std::vector<std::string> out;
    for (Table t : AllTables()) {
        const TableSchema& s = SchemaOf(t);
        std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + s.name + " (id " + idColumn +
                          ", received_at " + realType + " NOT NULL";
        for (const std::string& c : s.textColumns) sql += ", " + c + " TEXT NOT NULL";
        if (s.numberColumn) sql += std::string(", ") + s.numberColumn + " " + realType;
        sql += ")";
        out.push_back(sql);
    }
    // The dashboard groups by these.
    out.push_back("CREATE INDEX IF NOT EXISTS events_by_name ON events (game_event_name)");
    return out;
}

// For the rejected table this gives "INSERT INTO rejected (received_at, path, reason, bytes)
// VALUES (?, ?, ?, ?)".
std::string InsertSql(Table t) {
    const TableSchema& s = SchemaOf(t);
    std::string cols = "received_at", marks = "?";
    for (const std::string& c : s.textColumns) {
        cols += ", " + c;
        marks += ", ?";
    }
    if (s.numberColumn) {
        cols += std::string(", ") + s.numberColumn;
        marks += ", ?";
    }
    return std::string("INSERT INTO ") + s.name + " (" + cols + ") VALUES (" + marks + ")";
}

std::unique_ptr<Store> OpenStore(const std::string& spec, std::string& error) {
    // Searching backwards from position 0 tests for a prefix. Anything without one of these two is
    // taken as a SQLite file path.
    if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0)
        return PostgresStore::Open(spec, error);
    return SqliteStore::Open(spec, error);
}

}  // namespace devsrv
