// The same cases against both backends: SQLite always, PostgreSQL when a server is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "devserver/BatchWriter.h"
#include "devserver/PostgresStore.h"
#include "devserver/Stats.h"
#include "devserver/Store.h"
#include "devserver/tests/StoreFixture.h"

namespace {

using devsrv::Record;
using devsrv::Table;

Record Event(const std::string& name, const std::string& location = "FR", const std::string& raw = "{}") {
    return {Table::Events,
            1000.5,
            {raw, "1.0.0", "com.tavogames.strapandgo", "2026-12-24 01:02:03", name, "", "idfa",
             "AndroidNoIDFV", "Android", location},
            std::nullopt};
}

Record Revenue(const std::string& network, const std::string& placement, std::optional<double> amount) {
    return {Table::Revenue,
            1001,
            {"{}", "1.0.0", "com.tavogames.strapandgo", "2026-12-24 01:02:03", network, placement,
             amount ? std::to_string(*amount) : "n/a", "idfa", "AndroidNoIDFV", "Android", "FR"},
            amount};
}

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        DEVSERVER_SKIP_WITHOUT_BACKEND(GetParam());
        store = devtest::OpenBackend(GetParam(), dir);
        ASSERT_TRUE(store);
    }
    long Count(const char* table) {
        auto rows = store->Query(std::string("SELECT COUNT(*) FROM ") + table);
        return rows && !rows->empty() ? std::stol(*(*rows)[0][0]) : -1;
    }
    devtest::TempDir dir;
    std::unique_ptr<devsrv::Store> store;
};

TEST_P(StoreTest, RowsComeBackByteForByteWhateverTheyHold) {
    // Quotes, backslashes, braces and commas are what an array literal or a bad bind would break.
    const std::string tricky = "a\"b\\c{d},e'f\xc3\xa9\xe2\x9c\x93 NULL";
    ASSERT_TRUE(store->WriteBatch(
        {Event(tricky, "ZZ", std::string("{\"raw\":\"").append(tricky).append("\"}")), Event("second")}));
    auto rows = store->Query("SELECT game_event_name, location, raw, received_at FROM events ORDER BY id");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(*(*rows)[0][0], tricky);
    EXPECT_EQ(*(*rows)[0][1], "ZZ");
    EXPECT_EQ(*(*rows)[0][2], std::string("{\"raw\":\"").append(tricky).append("\"}"));
    EXPECT_DOUBLE_EQ(std::stod(*(*rows)[0][3]), 1000.5);
    EXPECT_EQ(*(*rows)[1][0], "second");
    auto byParam = store->Query("SELECT COUNT(*) FROM events WHERE game_event_name = ?", {tricky});
    ASSERT_TRUE(byParam);
    EXPECT_EQ(*(*byParam)[0][0], "1");
}

TEST_P(StoreTest, OneBatchFillsEveryTableAndAnAbsentAmountIsNull) {
    std::vector<Record> batch = {Event("AppStart"), Revenue("LocalNet", "interstitial", 0.0012),
                                 Revenue("LocalNet", "banner", std::nullopt)};
    batch.push_back(
        {Table::AdHits, 1002, {"impression", "harbor_hop", "com.x", "interstitial", "a+b"}, std::nullopt});
    batch.push_back({Table::Rejected, 1003, {"/prod", "not valid JSON"}, 12.0});
    ASSERT_TRUE(store->WriteBatch(batch));
    EXPECT_EQ(Count("events"), 1);
    EXPECT_EQ(Count("revenue"), 2);
    EXPECT_EQ(Count("ad_hits"), 1);
    EXPECT_EQ(Count("rejected"), 1);
    auto nulls = store->Query("SELECT COUNT(*) FROM revenue WHERE amount IS NULL");
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*(*nulls)[0][0], "1");
    ASSERT_TRUE(store->Clear());
    EXPECT_EQ(Count("events") + Count("revenue") + Count("ad_hits") + Count("rejected"), 0);
}

TEST_P(StoreTest, StatsGroupEventsIntoTheLevelFunnelRevenueAndHouseAds) {
    std::vector<Record> batch;
    for (const char* n : {"level_01_started", "level_01_completed", "level_02_started", "level_02_failed",
                          "level_02_started", "level_02_completed", "inter_impression", "inter_impression",
                          "rw_impression", "level_started", "level_5_started"})
        batch.push_back(Event(n));
    batch.push_back(Revenue("LocalNet", "interstitial", 0.25));
    batch.push_back(Revenue("LocalNet", "interstitial", 0.5));
    batch.push_back(Revenue("Other", "rewarded", 1));
    batch.push_back({Table::AdHits, 1, {"impression", "snow_sled", "b", "rewarded", "c"}, std::nullopt});
    batch.push_back({Table::AdHits, 1, {"click", "snow_sled", "b", "rewarded", "c"}, std::nullopt});
    batch.push_back({Table::AdHits, 1, {"click", "snow_sled", "b", "rewarded", "c"}, std::nullopt});
    ASSERT_TRUE(store->WriteBatch(batch));
    devsrv::Stats s = devsrv::ReadStats(*store, {.latest = 3});
    ASSERT_TRUE(s.readOk);
    EXPECT_EQ(s.events, 11);
    EXPECT_EQ(s.revenueEvents, 3);
    EXPECT_EQ(s.interstitials, 2);
    EXPECT_EQ(s.rewarded, 1);
    ASSERT_EQ(s.funnel.rows.size(), 3u);
    EXPECT_EQ(s.funnel.rows[0].level, 1);
    EXPECT_EQ(s.funnel.rows[1].level, 2);
    EXPECT_EQ(s.funnel.rows[1].started, 2);
    EXPECT_EQ(s.funnel.rows[1].completed, 1);
    EXPECT_EQ(s.funnel.rows[1].failed, 1);
    EXPECT_EQ(s.funnel.rows[2].level, 5);
    ASSERT_EQ(s.revenue.rows.size(), 2u);
    EXPECT_EQ(s.revenue.rows[0].network, "LocalNet");
    EXPECT_EQ(s.revenue.rows[0].count, 2);
    EXPECT_DOUBLE_EQ(s.revenue.rows[0].amount, 0.75);
    ASSERT_EQ(s.houseAds.rows.size(), 1u);
    EXPECT_EQ(s.houseAds.rows[0].impressions, 1);
    EXPECT_EQ(s.houseAds.rows[0].clicks, 2);
    ASSERT_EQ(s.latest.size(), 3u);
    EXPECT_EQ(s.latest[0].name, "level_5_started");  // newest first
}

TEST_P(StoreTest, EventsPerMinuteCountFromTheStartAndCutListsKeepTheirTotals) {
    std::vector<Record> batch;
    // Minute 100 (before the start), 101 twice, 103 once; nothing in 102.
    for (double at : {6000.0, 6065.0, 6119.5, 6200.0}) {
        Record e = Event("e");
        e.receivedUtc = at;
        batch.push_back(e);
    }
    for (int i = 0; i < 5; ++i) batch.push_back(Event("name_" + std::to_string(i)));
    for (int level = 1; level <= 4; ++level)
        batch.push_back(Event("level_0" + std::to_string(level) + "_started"));
    ASSERT_TRUE(store->WriteBatch(batch));
    devsrv::StatsLimits limits;
    limits.names = 3;
    limits.levels = 2;
    limits.sinceUtc = 6060;
    limits.nowUtc = 6210;
    devsrv::Stats s = devsrv::ReadStats(*store, limits);
    ASSERT_TRUE(s.readOk);
    EXPECT_DOUBLE_EQ(s.firstMinuteUtc, 6060);
    EXPECT_EQ(s.perMinute, (std::vector<long>{2, 0, 1}));
    EXPECT_EQ(s.byName.rows.size(), 3u);
    EXPECT_EQ(s.byName.total, 10);  // e, five names, four level events
    EXPECT_EQ(s.byName.rows[0].first, "e");
    ASSERT_EQ(s.funnel.rows.size(), 2u);
    EXPECT_EQ(s.funnel.total, 4);
    EXPECT_EQ(s.funnel.rows[1].level, 2);
    // A run longer than the chart keeps its latest minutes.
    limits.minutes = 2;
    s = devsrv::ReadStats(*store, limits);
    EXPECT_DOUBLE_EQ(s.firstMinuteUtc, 6120);
    EXPECT_EQ(s.perMinute, (std::vector<long>{0, 1}));
}

TEST_P(StoreTest, ConcurrentWritersLoseNothingAndShareCommits) {
    devsrv::BatchWriter writer(*store, 64);
    constexpr int kThreads = 16, kEach = 250;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                if (!writer.Write(Event(std::string("e").append(std::to_string(t))))) ++failed;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(Count("events"), kThreads * kEach);
    EXPECT_EQ(writer.rows(), static_cast<uint64_t>(kThreads * kEach));
    EXPECT_LT(writer.batches(), static_cast<uint64_t>(kThreads * kEach));  // grouped, not one commit each
}

// A store that refuses every batch holding a row named "bad", so each writer can tell whether
// its own answer matches what was stored.
class PickyStore : public devsrv::Store {
public:
    bool WriteBatch(const std::vector<Record>& records) override {
        std::lock_guard lock(mutex);
        for (const Record& r : records)
            if (r.text[4] == "bad") return false;
        for (const Record& r : records) stored.push_back(r.text[4]);
        return true;
    }
    std::optional<devsrv::Rows> Query(const std::string&, const std::vector<std::string>&) override {
        return std::nullopt;
    }
    bool Clear() override { return true; }
    std::string Describe() const override { return "picky"; }

    std::mutex mutex;
    std::vector<std::string> stored;
};

TEST(BatchWriter, EveryAnswerSaysWhetherThatRowWasStored) {
    PickyStore store;
    constexpr int kThreads = 12, kEach = 200;
    std::atomic<int> yes{0}, no{0};
    {
        devsrv::BatchWriter writer(store, 16);  // small batches: many commits, some refused
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    bool bad = t == 0 && i % 25 == 0;
                    std::string name =
                        bad ? std::string("bad") : std::string("t").append(std::to_string(t * kEach + i));
                    bool ok = writer.Write(Event(name));
                    if (bad) {
                        EXPECT_FALSE(ok);
                        continue;
                    }
                    std::lock_guard lock(store.mutex);
                    bool there =
                        std::find(store.stored.begin(), store.stored.end(), name) != store.stored.end();
                    EXPECT_EQ(ok, there) << name;
                    ++(ok ? yes : no);
                }
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(writer.rows(), store.stored.size());
    }
    EXPECT_EQ(yes.load(), static_cast<int>(store.stored.size()));
    EXPECT_EQ(yes.load() + no.load(), kThreads * kEach - kEach / 25);
}

TEST(PostgresStore, AConnectionTheServerDropsIsOpenedAgain) {
    if (devtest::PostgresUrl().empty())
        GTEST_SKIP() << "no PostgreSQL server (set STRAPGO_TEST_POSTGRES, or run scripts/with-postgres.sh)";
    devtest::TempDir dir;
    auto admin = devtest::OpenBackend("postgresql", dir);
    ASSERT_TRUE(admin);
    std::string error, name = "dropped_" + std::to_string(::getpid());
    std::string url = devtest::PostgresUrl();
    url += std::string(url.find('?') == std::string::npos ? "?" : "&") + "application_name=" + name +
           "&options=-csearch_path%3Dtest_" + std::to_string(::getpid());  // the schema OpenBackend made
    auto store = devsrv::OpenStore(url, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->WriteBatch({Event("before")}));
    // What a server restart does to open connections: both of this store's are ended.
    auto ended = admin->Query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = ?", {name});
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->size(), 2u);
    EXPECT_TRUE(store->WriteBatch({Event("after")}));
    auto rows = store->Query("SELECT COUNT(*) FROM events WHERE game_event_name IN ('before', 'after')");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*(*rows)[0][0], "2");
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(PostgresText, ArrayLiteralsQuoteEveryElementAndSpellNull) {
    EXPECT_EQ(devsrv::ArrayLiteral({}), "{}");
    EXPECT_EQ(devsrv::ArrayLiteral({std::string("a"), std::nullopt, std::string("x\"y\\z"), std::string("")}),
              "{\"a\",NULL,\"x\\\"y\\\\z\",\"\"}");
    EXPECT_EQ(devsrv::NumberedParams("a = ? AND b = ?"), "a = $1 AND b = $2");
}

TEST(SqliteStore, AFileThatIsNotADatabaseIsRefusedWithItsPath) {
    devtest::TempDir dir;
    std::string path = dir.Path("not-a-db.sqlite");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("this is a text file, not a database, and it is long enough to have a header", f);
    std::fclose(f);
    std::string error;
    EXPECT_FALSE(devsrv::OpenStore(path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(PostgresStore, AnUnreachableServerIsRefusedWithoutItsPassword) {
    std::string error;
    // Port 1 on loopback: nothing listens there.
    EXPECT_FALSE(devsrv::OpenStore("postgresql://me:secret@127.0.0.1:1/db?connect_timeout=2", error));
    EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
}

}  // namespace

TEST(Utf8Cut, CutsOnACharacterBoundaryAndMarksTheCut) {
    struct Case {
        std::string text;
        size_t max;
        std::string want;
    } cases[] = {
        {"short", 10, "short"},
        {"exactly", 7, "exactly"},
        {"abcdef", 3, "abc\xe2\x80\xa6"},
        {"a\xc3\xa9"
         "b",
         2, "a\xe2\x80\xa6"},                                         // é would be split: it goes whole
        {"\xe3\x83\x8f\xe3\x83\xbc", 4, "\xe3\x83\x8f\xe2\x80\xa6"},  // ハー: one of two
        {"\xf0\x9f\x9a\x97x", 3, "\xe2\x80\xa6"},                     // a four-byte emoji, nothing before it
        {"\x80\x80\x80\x80", 2, "\xe2\x80\xa6"},  // stray continuation bytes: no split to find
    };
    for (const Case& c : cases) EXPECT_EQ(devsrv::Utf8Cut(c.text, c.max), c.want) << c.text;
}
