// The whole system at once: the dev server on a free port, the real game binary headless with the
// bot playing from the boot scene (consent answered on the panel, the mediation stand-in filling),
// then what arrived at the server and what the game saved. Each suite is one run of the game:
//   OnlineRun   12 levels against the server (its remote-config reply held back by a second)
//   OfflineRun  the server stopped: the game plays on, offline, country unknown
//   MapOnRun    the remote document switches the level map on; the bot plays through it
//   HouseAdRun  the mediation stand-in never fills, so house ads show and ping their tracker

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "devserver/DevServer.h"
#include "devserver/Stats.h"
#include "devserver/tests/StoreFixture.h"

namespace {

using nlohmann::json;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A loopback port with nothing listening on it.
int DeadPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

struct GameRun {
    int exitCode = -1;
    std::string out;      ///< stdout: the bot's lines and the summary table
    std::string log;      ///< the game's log
    std::string dataDir;  ///< the persistent folder
};

/// Runs the game headless and fast with the bot, every studio host pointed at `base`.
GameRun PlayGame(const devtest::TempDir& dir, const std::string& base, int levels,
                 const std::vector<std::string>& extra = {}) {
    GameRun run;
    run.dataDir = dir.Path("data");
    // The runner is empty, or the emulator of a cross build (qemu-aarch64).
    std::string cmd = std::string(STRAPGO_GAME_RUNNER) + " '" + STRAPGO_GAME_BINARY +
                      "' --headless --fast --autoplay --levels " + std::to_string(levels) +
                      " --seconds 3000 --data-dir '" + run.dataDir + "' --log '" + dir.Path("game.log") + "'";
    for (const char* host :
         {"eventCollection", "revenueCollection", "houseAds", "reverseGeocode", "remoteConfig"})
        cmd += std::string(" --set hosts.") + host + "=" + base;
    for (const std::string& e : extra) cmd += " " + e;
    cmd += " > '" + dir.Path("out.txt") + "' 2> '" + dir.Path("err.txt") + "'";
    int status = std::system(cmd.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(dir.Path("out.txt"));
    run.log = ReadAll(dir.Path("game.log"));
    return run;
}

std::unique_ptr<devsrv::DevServer> StartServer(const devtest::TempDir& dir, const std::string& remoteDoc,
                                               double remoteDelay = 0) {
    std::ofstream(dir.Path("remote.json")) << remoteDoc;
    devsrv::ServerConfig c;
    c.port = 0;
    c.campaignsPath = STRAPGO_DEVSERVER_DIR "/campaigns.json";
    c.mediaDir = STRAPGO_DEVSERVER_MEDIA;
    c.remoteConfigPath = dir.Path("remote.json");
    c.remoteConfigDelaySeconds = remoteDelay;
    std::string error;
    auto store = devsrv::OpenStore(dir.Path("events.sqlite"), error);
    if (!store) return nullptr;
    auto server = std::make_unique<devsrv::DevServer>(c, std::move(store));
    if (!server->Start(error)) return nullptr;
    return server;
}

std::vector<std::string> Column(devsrv::Store& store, const std::string& sql,
                                const std::vector<std::string>& params = {}) {
    std::vector<std::string> out;
    for (const auto& row : store.Query(sql, params).value_or(devsrv::Rows{}))
        out.push_back(row[0].value_or(""));
    return out;
}

long CountEvents(devsrv::Store& store, const std::string& name) {
    auto v = Column(store, "SELECT COUNT(*) FROM events WHERE game_event_name = ?", {name});
    return v.empty() ? -1 : std::stol(v[0]);
}

/// Seconds since midnight of an EventTime "yyyy-MM-dd hh:mm:ss" on the 12-hour clock, modulo 12 h.
int ClockSeconds(const std::string& t) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(t.c_str() + 11, "%d:%d:%d", &h, &m, &s) != 3) return -1;
    return (h % 12) * 3600 + m * 60 + s;
}

std::string LevelName(int n, const char* step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "level_%02d_%s", n, step);
    return buf;
}

// ---- online -------------------------------------------------------------------------------------

constexpr int kOnlineLevels = 12;
constexpr int kRemoteAdsInterval = 20;  // differs from the packaged 25, so its use shows it arrived

class OnlineRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new devtest::TempDir();
        // The reply is held back a second: a --fast run must wait it out in real time.
        server = StartServer(*dir,
                             R"({ "ads_interval": ")" + std::to_string(kRemoteAdsInterval) +
                                 R"(", "overworld_on_off": "0", "skiplevel_on_off": "1" })",
                             1.0)
                     .release();
        if (server) run = new GameRun(PlayGame(*dir, server->BaseUrl(), kOnlineLevels));
    }
    static void TearDownTestSuite() {
        delete run;
        delete server;
        delete dir;
    }
    void SetUp() override {
        ASSERT_TRUE(server) << "the dev server did not start";
        ASSERT_TRUE(run);
    }
    devsrv::Store& store() { return server->store(); }
    static devtest::TempDir* dir;
    static devsrv::DevServer* server;
    static GameRun* run;
};
devtest::TempDir* OnlineRun::dir = nullptr;
devsrv::DevServer* OnlineRun::server = nullptr;
GameRun* OnlineRun::run = nullptr;

TEST_F(OnlineRun, TheBotWinsEveryLevelAndPrintsTheSummaryTable) {
    EXPECT_EQ(run->exitCode, 0) << run->out;
    EXPECT_NE(run->out.find("level  template"), std::string::npos) << run->out;
    EXPECT_NE(run->out.find(std::to_string(kOnlineLevels) + " won"), std::string::npos) << run->out;
    EXPECT_EQ(run->out.find("gave up"), std::string::npos) << run->out;
}

TEST_F(OnlineRun, ConsentApplyingIsGivenThroughThePanel) {
    EXPECT_NE(run->log.find("consent dialog applies"), std::string::npos);
    json prefs = json::parse(ReadAll(run->dataDir + "/prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object());
    EXPECT_EQ(prefs.value("kestrel_consent", -1), 1);
}

TEST_F(OnlineRun, TheServerHoldsAppStartAndTheStartAndCompletionOfEveryLevelPlayed) {
    EXPECT_EQ(CountEvents(store(), "AppStart"), 1);
    for (int n = 1; n <= kOnlineLevels; ++n) {
        EXPECT_EQ(CountEvents(store(), LevelName(n, "started")), 1) << n;
        EXPECT_EQ(CountEvents(store(), LevelName(n, "completed")), 1) << n;
        EXPECT_EQ(CountEvents(store(), LevelName(n, "failed")), 0) << n;
    }
    EXPECT_EQ(CountEvents(store(), LevelName(kOnlineLevels + 1, "completed")), 0);
    devsrv::Stats s = devsrv::ReadStats(store());
    EXPECT_EQ(s.rejected, 0) << "the game sent a body the collection endpoints refuse";
}

TEST_F(OnlineRun, RemoteValuesArriveBeforeTheGameReadsThemThoughTheReplyIsLate) {
    // The reply took a second of real time; a --fast run is paced to the real clock while it is
    // pending, so the boot's 3 s wait (game time) has not run out before it arrives.
    EXPECT_NE(run->log.find("Remote Data Loaded and Ready"), std::string::npos);
    EXPECT_EQ(run->log.find("Remote config not set up, using defaults."), std::string::npos)
        << "the game read packaged defaults: the remote values came too late";
    EXPECT_NE(run->log.find("ads_interval -> " + std::to_string(kRemoteAdsInterval)), std::string::npos);
}

TEST_F(OnlineRun, InterstitialsAreSpacedByAtLeastTheRemoteInterval) {
    auto times = Column(store(), "SELECT event_time FROM events WHERE game_event_name = ? ORDER BY id",
                        {"inter_impression"});
    ASSERT_GE(times.size(), 2u) << "too few interstitials to check their spacing";
    for (size_t i = 1; i < times.size(); ++i) {
        int gap = (ClockSeconds(times[i]) - ClockSeconds(times[i - 1]) + 12 * 3600) % (12 * 3600);
        EXPECT_GE(gap, kRemoteAdsInterval) << times[i - 1] << " then " << times[i];
    }
}

TEST_F(OnlineRun, RevenueArrivesWithANetworkPlacementAndAmount) {
    auto rows = store().Query("SELECT network_name, placement, amount FROM revenue");
    ASSERT_TRUE(rows);
    ASSERT_GE(rows->size(), 1u);
    for (const auto& r : *rows) {
        EXPECT_FALSE(r[0].value_or("").empty());
        EXPECT_TRUE(r[1] == "interstitial" || r[1] == "rewarded" || r[1] == "banner") << r[1].value_or("");
        EXPECT_TRUE(r[2].has_value()) << "the Revenue text did not read as a number";
    }
}

TEST_F(OnlineRun, EveryEventCarriesTheServersCountry) {
    // AppStart included: the lookup has its answer before the tracker's first request.
    auto locations = Column(store(), "SELECT DISTINCT location FROM events");
    EXPECT_EQ(locations, std::vector<std::string>{"FR"});
    EXPECT_NE(run->log.find("[Location] France : FR"), std::string::npos);
}

TEST_F(OnlineRun, PlayerDataShowsTheAdvancedLevel) {
    json saved = json::parse(ReadAll(run->dataDir + "/playerData.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("level", 0), kOnlineLevels + 1);
}

TEST_F(OnlineRun, TheSummaryCountsTheAdsTheServerSaw) {
    long shown = CountEvents(store(), "inter_impression") + CountEvents(store(), "rw_impression");
    // The totals line: count, "levels in all", "N won", seconds, ads seen, items collected.
    auto at = run->out.find("levels in all");
    ASSERT_NE(at, std::string::npos);
    std::istringstream totals(run->out.substr(at + std::string("levels in all").size()));
    int won = 0, ads = -1, items = -1;
    std::string wonWord;
    double seconds = 0;
    totals >> won >> wonWord >> seconds >> ads >> items;
    EXPECT_EQ(ads, shown);
    EXPECT_GT(seconds, 0);
}

// ---- offline ------------------------------------------------------------------------------------

TEST(OfflineRun, TheGamePlaysOnWithoutTheServerAndKnowsNoCountry) {
    devtest::TempDir dir;
    GameRun run = PlayGame(dir, "http://127.0.0.1:" + std::to_string(DeadPort()), 3);
    EXPECT_EQ(run.exitCode, 0) << run.out << ReadAll(dir.Path("err.txt"));
    EXPECT_NE(run.out.find("3 won"), std::string::npos) << run.out;
    EXPECT_NE(run.log.find("[EventTracker] Offline mode."), std::string::npos);
    EXPECT_NE(run.log.find("[Location] Error getting position details."), std::string::npos);
    // No lookup succeeded, so the tracker's country is "ZZ"; nothing claims another.
    EXPECT_EQ(run.log.find("[Location] France"), std::string::npos);
    EXPECT_NE(run.log.find("Remote Data failed."), std::string::npos);
    json saved = json::parse(ReadAll(run.dataDir + "/playerData.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("level", 0), 4);
}

// ---- map on -------------------------------------------------------------------------------------

TEST(MapOnRun, TheBotPlaysThroughTheLevelMapWhenTheRemoteDocumentSwitchesItOn) {
    devtest::TempDir dir;
    auto server = StartServer(dir, R"({ "overworld_on_off": "1" })");
    ASSERT_TRUE(server);
    GameRun run = PlayGame(dir, server->BaseUrl(), 5);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.log.find("overworld_on_off -> 1"), std::string::npos);
    EXPECT_NE(run.out.find("5 won"), std::string::npos) << run.out;
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(CountEvents(server->store(), LevelName(n, "completed")), 1) << n;
}

// ---- house ads ----------------------------------------------------------------------------------
// The bot closes a shown house ad through an answer in content/levels/bot.json (its close button,
// marked "ad": true).

TEST(HouseAdRun, AShownHouseAdPingsItsImpressionTracker) {
    devtest::TempDir dir;
    auto server = StartServer(dir, R"({ "ads_interval": "1" })");
    ASSERT_TRUE(server);
    // With no fill from the mediation stand-in, every interstitial falls back to a house ad.
    GameRun run = PlayGame(dir, server->BaseUrl(), 6, {"--set services.mediation.fillRate=0"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Every house ad is closed and play goes on: a bot stuck on an end card plays one level.
    EXPECT_NE(run.out.find(" 6 won"), std::string::npos) << run.out;
    EXPECT_GE(server->adRequests(), 1);
    auto pings = Column(server->store(), "SELECT placement FROM ad_hits WHERE kind = ?", {"impression"});
    ASSERT_GE(pings.size(), 1u) << "no house-ad impression reached the tracker";
    EXPECT_EQ(pings[0], "interstitial");
}

}  // namespace
