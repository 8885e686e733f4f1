// The dev server's endpoints as the game meets them, over real HTTP on loopback.
#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "devserver/Stats.h"
#include "devserver/tests/StoreFixture.h"

namespace {

using nlohmann::json;

const std::string kEvent =
    R"({"AppVersion":"1.0.0","BundleId":"com.tavogames.strapandgo","EventTime":"2026-12-24 04:05:06",)"
    R"("GameEventName":"NAME","GameEventValue":"","TrackerUserIDFA":"abc","TrackerUserIDFV":"AndroidNoIDFV",)"
    R"("TrackerUserPlatform":"Android","Location":"FR"})";

const std::string kRevenue =
    R"({"AppVersion":"1.0.0","BundleId":"com.tavogames.strapandgo","EventTime":"2026-12-24 04:05:06",)"
    R"("NetworkName":"LocalNet","Placement":"interstitial","Revenue":"0.0012","TrackerUserIDFA":"abc",)"
    R"("TrackerUserIDFV":"AndroidNoIDFV","TrackerUserPlatform":"Android","Location":"FR"})";

std::string Named(const std::string& name) {
    std::string s = kEvent;
    return s.replace(s.find("NAME"), 4, name);
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }
    void Start(std::function<void(devsrv::ServerConfig&)> tweak) {
        server.reset();
        devsrv::ServerConfig c;
        c.port = 0;
        c.campaignsPath = STRAPGO_DEVSERVER_DIR "/campaigns.json";
        c.mediaDir = STRAPGO_DEVSERVER_MEDIA;
        c.remoteConfigPath = dir.Path("remote.json");
        c.slowSeconds = 0.3;
        if (tweak) tweak(c);
        std::string error;
        auto store = devsrv::OpenStore(dir.Path("events.sqlite"), error);
        ASSERT_TRUE(store) << error;
        server = std::make_unique<devsrv::DevServer>(c, std::move(store));
        ASSERT_TRUE(server->Start(error)) << error;
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_read_timeout(10, 0);
    }
    long Rows(const char* table) {
        auto rows = server->store().Query(std::string("SELECT COUNT(*) FROM ") + table);
        return rows ? std::stol(*(*rows)[0][0]) : -1;
    }
    httplib::Result GetAd(const std::string& language = "English") {
        return client->Post("/api/LocalAds/GetAd", "BundleId=com.tavogames.strapandgo&Language=" + language,
                            "application/x-www-form-urlencoded");
    }
    devtest::TempDir dir;
    std::unique_ptr<devsrv::DevServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(ServerTest, ValidEventsAndRevenueAreStoredWithTheirRawBodyAndColumns) {
    auto r = client->Post("/prod", Named("level_03_completed"), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    auto v = client->Post("/prod/RDSPostRevenue", kRevenue, "application/json");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->status, 200);
    auto rows = server->store().Query("SELECT raw, game_event_name, location, tracker_user_idfv FROM events");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(*(*rows)[0][0], Named("level_03_completed"));
    EXPECT_EQ(*(*rows)[0][1], "level_03_completed");
    EXPECT_EQ(*(*rows)[0][2], "FR");
    EXPECT_EQ(*(*rows)[0][3], "AndroidNoIDFV");
    auto rev = server->store().Query("SELECT network_name, placement, revenue, amount FROM revenue");
    ASSERT_TRUE(rev);
    ASSERT_EQ(rev->size(), 1u);
    EXPECT_EQ(*(*rev)[0][0], "LocalNet");
    EXPECT_EQ(*(*rev)[0][2], "0.0012");
    EXPECT_DOUBLE_EQ(std::stod(*(*rev)[0][3]), 0.0012);
}

TEST_F(ServerTest, BadBodiesGet400OrOversized413AndAreCountedAsRejected) {
    struct Case {
        const char* path;
        std::string body;
        const char* type;
        int status;
    } cases[] = {
        {"/prod", Named("x"), "text/plain", 400},
        {"/prod", "{}", "application/json", 400},
        {"/prod", kRevenue, "application/json", 400},                   // revenue members on the event path
        {"/prod/RDSPostRevenue", Named("x"), "application/json", 400},  // and the other way round
        {"/prod", Named("x").substr(0, 40), "application/json", 400},
        {"/prod", Named(std::string(70 * 1024, 'a')), "application/json", 413},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto r = client->Post(c.path, c.body, c.type);
        ASSERT_TRUE(r) << c.path << " " << c.body.substr(0, 60);
        EXPECT_EQ(r->status, c.status) << c.body.substr(0, 60);
        ++n;
    }
    EXPECT_EQ(Rows("events"), 0);
    EXPECT_EQ(Rows("revenue"), 0);
    EXPECT_EQ(Rows("rejected"), n);
    // The newest refusals and their reasons are on the dashboard's figures.
    json stats = json::parse(client->Get("/api/stats")->body);
    ASSERT_EQ(stats["latestRejected"].size(), 5u);
    EXPECT_EQ(stats["latestRejected"][0]["reason"], "body over 64 KiB");
    EXPECT_EQ(stats["latestRejected"][1]["reason"], "not valid JSON");
    // The connection that carried the refused bodies still serves the next request.
    auto ok = client->Post("/prod", Named("after"), "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(Rows("events"), 1);
}

TEST_F(ServerTest, GetAdRotatesTheCampaignsAndNamesTheGameInTheAskedLanguage) {
    std::set<std::string> campaigns;
    for (int i = 0; i < 8; ++i) {
        auto r = GetAd(i == 0 ? "French" : "English");
        ASSERT_TRUE(r);
        json ad = json::parse(r->body);
        std::vector<std::string> keys;
        for (auto it = ad.begin(); it != ad.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys.size(), 9u);
        campaigns.insert(ad["campaignName"].get<std::string>());
        if (i == 0) {
            EXPECT_EQ(ad["gameName"], "Saute-Port");
        }
        EXPECT_NE(ad["impressionTrackerURL"].get<std::string>().find("{0}"), std::string::npos);
        EXPECT_EQ(r->body.find("error"), std::string::npos)
            << "the game reads any \"error\" as a failed reply";
    }
    EXPECT_EQ(campaigns.size(), 4u);
    // A language the campaign has no name for falls back to English.
    json ad = json::parse(GetAd("Klingon")->body);
    EXPECT_FALSE(ad["gameName"].get<std::string>().empty());
}

TEST_F(ServerTest, AdModesShowEachOfTheGamesFailurePaths) {
    struct Case {
        const char* mode;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"null", [](const std::string& b) { EXPECT_EQ(b, "null"); }},
        {"empty", [](const std::string& b) { EXPECT_EQ(b, ""); }},
        {"error", [](const std::string& b) { EXPECT_NE(b.find("error"), std::string::npos); }},
        {"malformed",
         [](const std::string& b) { EXPECT_TRUE(json::parse(b, nullptr, false).is_discarded()); }},
        {"slow", [](const std::string& b) { EXPECT_TRUE(json::parse(b).is_object()); }},
        {"ad", [](const std::string& b) { EXPECT_TRUE(json::parse(b).contains("videoLink")); }},
    };
    for (const Case& c : cases) {
        auto set = client->Post("/control/ad-mode", std::string("mode=") + c.mode,
                                "application/x-www-form-urlencoded");
        ASSERT_TRUE(set);
        ASSERT_EQ(set->status, 200) << c.mode;
        auto start = std::chrono::steady_clock::now();
        auto r = GetAd();
        ASSERT_TRUE(r) << c.mode;
        c.check(r->body);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (std::string(c.mode) == "slow") {
            EXPECT_GE(took, 0.25);
        }
    }
    auto bad = client->Post("/control/ad-mode", "mode=sometimes", "application/x-www-form-urlencoded");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

TEST_F(ServerTest, TheRecordsMediaAreServedAndItsTrackersRecorded) {
    json ad = json::parse(GetAd()->body);
    auto path = [](const std::string& url) {
        return url.substr(url.find("/", std::string("http://").size()));
    };
    struct Media {
        const char* field;
        const char* type;
        std::string magic;
    } media[] = {{"videoLink", "video/mp4", std::string("ftyp")},
                 {"endCardLink", "image/gif", std::string("GIF89a")},
                 {"icon", "image/png", std::string("\x89PNG")}};
    for (const Media& m : media) {
        auto r = client->Get(path(ad[m.field].get<std::string>()));
        ASSERT_TRUE(r) << m.field;
        ASSERT_EQ(r->status, 200) << m.field << " (is ffmpeg installed? the build makes the media)";
        EXPECT_EQ(r->get_header_value("Content-Type"), m.type);
        EXPECT_NE(r->body.substr(0, 12).find(m.magic), std::string::npos) << m.field;
    }
    // The GIF end card carries a comment block (the game logs it).
    auto gif = client->Get(path(ad["endCardLink"].get<std::string>()));
    EXPECT_NE(gif->body.find("\x21\xfe"), std::string::npos);

    auto fill = [](std::string t) {
        for (auto [from, to] :
             {std::pair{"{0}", "com.tavogames.strapandgo"}, {"{1}", "interstitial"}, {"{2}", "v+c"}})
            t.replace(t.find(from), 3, to);
        return t;
    };
    auto imp = client->Get(path(fill(ad["impressionTrackerURL"])));
    ASSERT_TRUE(imp);
    EXPECT_EQ(imp->status, 200);
    auto click = client->Get(path(fill(ad["clickTrackerURL"])));
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 200);
    EXPECT_NE(click->body.find(ad["gameName"].get<std::string>()), std::string::npos);
    auto hits = server->store().Query("SELECT kind, campaign, bundle_id, placement FROM ad_hits ORDER BY id");
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ(*(*hits)[0][0], "impression");
    EXPECT_EQ(*(*hits)[1][0], "click");
    EXPECT_EQ(*(*hits)[0][2], "com.tavogames.strapandgo");
    EXPECT_EQ(*(*hits)[0][3], "interstitial");
}

TEST_F(ServerTest, CountryComesFromTheConfigAndTheRemoteDocumentFromItsFile) {
    json loc = json::parse(client->Get("/data/reverse-geocode-client")->body);
    EXPECT_EQ(loc["countryCode"], "FR");
    EXPECT_EQ(loc["countryName"], "France");
    Start([](devsrv::ServerConfig& c) { c.country = "DE"; });
    EXPECT_EQ(json::parse(client->Get("/data/reverse-geocode-client")->body)["countryCode"], "DE");

    // Missing, then broken, then edited without a restart.
    EXPECT_EQ(client->Get("/remote-config")->status, 500);
    std::ofstream(dir.Path("remote.json")) << "{ \"overworld_on_off\": ";
    EXPECT_EQ(client->Get("/remote-config")->status, 500);
    std::ofstream(dir.Path("remote.json")) << R"({ "overworld_on_off": "1", "ads_interval": "30" })";
    auto r = client->Get("/remote-config");
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(json::parse(r->body)["overworld_on_off"], "1");
}

TEST_F(ServerTest, DashboardEscapesWhatTheGameSentAndStatsAgree) {
    client->Post("/prod", Named("<script>alert(1)</script>"), "application/json");
    client->Post("/prod", Named("level_01_started"), "application/json");
    client->Post("/prod/RDSPostRevenue", kRevenue, "application/json");
    auto page = client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page->body.find("<svg"), std::string::npos);
    json stats = json::parse(client->Get("/api/stats")->body);
    EXPECT_EQ(stats["events"], 2);
    EXPECT_EQ(stats["revenueEvents"], 1);
    EXPECT_EQ(stats["levels"][0]["started"], 1);
    EXPECT_EQ(stats["rowsWritten"], 3);
}

TEST_F(ServerTest, APortAnotherServerIsServingIsRefused) {
    devsrv::ServerConfig c;
    c.port = server->port();
    c.campaignsPath = STRAPGO_DEVSERVER_DIR "/campaigns.json";
    std::string error;
    auto store = devsrv::OpenStore(dir.Path("second.sqlite"), error);
    ASSERT_TRUE(store) << error;
    devsrv::DevServer second(c, std::move(store));
    EXPECT_FALSE(second.Start(error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    // The first one still answers everything.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(client->Get("/control/ad-mode")->status, 200);
}

TEST(DevServerForm, DecodesPercentAndPlusAndKeepsEmptyValues) {
    auto f = devsrv::ParseForm("BundleId=com.a%2Eb&Language=Serbo+Croatian&Empty=&Bare&%zz=1");
    EXPECT_EQ(f["BundleId"], "com.a.b");
    EXPECT_EQ(f["Language"], "Serbo Croatian");
    EXPECT_EQ(f.count("Empty"), 1u);
    EXPECT_EQ(f.count("Bare"), 1u);
    EXPECT_EQ(f["%zz"], "1");
}

}  // namespace
