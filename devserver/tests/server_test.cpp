// The dev server's endpoints as the game meets them, over real HTTP on loopback.
#include "devserver/DevServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    /// A control request as the dashboard's page sends it: with the page's token.
    httplib::Result Control(const std::string& path, const std::string& form = "") {
        return client->Post(path, {{devsrv::kTokenHeader, server->token()}}, form,
                            "application/x-www-form-urlencoded");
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
    // A language the campaign has no name for gets the English one: "Unknown" is what a device with
    // the "C" or "POSIX" locale sends. Every campaign in turn, the one with a Chinese name too.
    std::vector<std::string> warnings;
    auto catalogue = devsrv::ParseCampaigns(ReadAll(STRAPGO_DEVSERVER_DIR "/campaigns.json"), warnings);
    ASSERT_TRUE(catalogue);
    for (const char* language : {"Unknown", "Klingon", ""})
        for (size_t i = 0; i < catalogue->size(); ++i) {
            json ad = json::parse(GetAd(language)->body);
            auto c = std::find_if(catalogue->begin(), catalogue->end(), [&](const devsrv::Campaign& k) {
                return k.campaignName == ad["campaignName"];
            });
            ASSERT_NE(c, catalogue->end());
            EXPECT_EQ(ad["gameName"], c->gameName.at("English")) << language << " " << c->campaignName;
        }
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
        auto set = Control("/control/ad-mode", std::string("mode=") + c.mode);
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
    auto bad = Control("/control/ad-mode", "mode=sometimes");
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
    auto hits = server->store().Query(
        "SELECT kind, campaign, bundle_id, placement, creative FROM ad_hits ORDER BY id");
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 2u);
    EXPECT_EQ(*(*hits)[0][0], "impression");
    EXPECT_EQ(*(*hits)[1][0], "click");
    EXPECT_EQ(*(*hits)[0][2], "com.tavogames.strapandgo");
    EXPECT_EQ(*(*hits)[0][3], "interstitial");
    EXPECT_EQ(*(*hits)[0][4], "v+c") << "the creative is stored as the game sent it";
    // A query decodes by RFC 3986: "%2B" is a plus and "%20" a space, a "+" stays a plus.
    client->Get("/ads/impression?campaign=harbor_hop&creative=a%2Bb%20c+d&bundle=x");
    auto last = server->store().Query("SELECT creative FROM ad_hits ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(last);
    EXPECT_EQ(*(*last)[0][0], "a+b c+d");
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

TEST_F(ServerTest, StatsCarryWhatTheGameSentCutOnCharacterBoundaries) {
    client->Post("/prod", Named("<script>alert(1)</script>"), "application/json");
    client->Post("/prod", Named("level_01_started"), "application/json");
    client->Post("/prod/RDSPostRevenue", kRevenue, "application/json");
    // 200 bytes of two-byte characters: a byte cut at 160 would fall inside the 80th one.
    std::string longName;
    for (int i = 0; i < 100; ++i) longName += "\xc3\xa9";
    client->Post("/prod", Named(longName), "application/json");
    json stats = json::parse(client->Get("/api/stats")->body);
    EXPECT_EQ(stats["events"], 3);
    EXPECT_EQ(stats["revenueEvents"], 1);
    EXPECT_EQ(stats["levels"][0]["started"], 1);
    EXPECT_EQ(stats["rowsWritten"], 4);
    EXPECT_EQ(stats["latest"][2]["name"], "<script>alert(1)</script>");  // the page sets it as text
    std::string cut = stats["latest"][0]["name"];
    EXPECT_EQ(cut, longName.substr(0, 160) + "\xe2\x80\xa6");
    EXPECT_GT(stats["latest"][0]["id"].get<long>(), stats["latest"][1]["id"].get<long>());
    // Every event of this run is in its minute.
    long perMinute = 0;
    for (long n : stats["perMinute"]["counts"]) perMinute += n;
    EXPECT_EQ(perMinute, 3);
}

TEST_F(ServerTest, ControlsNeedThePagesTokenAndTheServersOwnHost) {
    auto page = client->Get("/");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("content=\"" + server->token() + "\""), std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
    ASSERT_EQ(client->Post("/prod", Named("kept"), "application/json")->status, 200);

    const std::string own = "127.0.0.1:" + std::to_string(server->port());
    const std::string port = std::to_string(server->port());
    struct Case {
        const char* what;
        const char* method;
        std::string path, host, token;
        int status;
    } cases[] = {
        {"a form from another page: no token", "POST", "/control/reset", own, "", 403},
        {"a wrong token", "POST", "/control/reset", own, std::string(64, '0'), 403},
        {"the token of an earlier run", "POST", "/control/ad-mode", own, server->token().substr(1) + "x",
         403},
        {"DNS rebinding: the token, another name", "POST", "/control/reset", "evil.example:" + port,
         server->token(), 403},
        {"the right name on another port", "POST", "/control/reset", "127.0.0.1:1", server->token(), 403},
        {"the page under another name", "GET", "/", "evil.example:" + port, "", 403},
        {"the figures under another name", "GET", "/api/stats", "evil.example:" + port, "", 403},
        {"no Host at all", "GET", "/api/controls", "", "", 403},
        {"the page under localhost", "GET", "/", "localhost:" + port, "", 200},
        {"the figures without a token", "GET", "/api/stats", own, "", 200},
        {"the game's routes stay open", "GET", "/remote-config", "evil.example", "", 500},
    };
    for (const Case& c : cases) {
        httplib::Headers h;
        if (!c.host.empty()) h.emplace("Host", c.host);
        if (!c.token.empty()) h.emplace(devsrv::kTokenHeader, c.token);
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        req.headers = h;
        if (std::string(c.method) == "POST") req.body = "mode=error";
        // httplib adds its own Host unless one is given; for "none" send the request by hand.
        if (c.host.empty()) {
            httplib::Client raw("127.0.0.1", server->port());
            auto r = raw.Get(c.path, {{"Host", ""}});
            ASSERT_TRUE(r) << c.what;
            EXPECT_EQ(r->status, c.status) << c.what;
            continue;
        }
        auto r = client->send(req);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what;
    }
    // Nothing the refused requests asked for happened.
    EXPECT_EQ(Rows("events"), 1);
    EXPECT_EQ(server->adMode(), devsrv::AdMode::Ad);
    // And with the token, the same requests work.
    EXPECT_EQ(Control("/control/ad-mode", "mode=null")->status, 200);
    EXPECT_EQ(server->adMode(), devsrv::AdMode::Null);
    EXPECT_EQ(Control("/control/reset")->status, 200);
    EXPECT_EQ(Rows("events"), 0);
}

TEST_F(ServerTest, AdLinksUseTheConfiguredBaseNeverTheRequestsHost) {
    auto r = client->Post("/api/LocalAds/GetAd", {{"Host", "evil.example"}}, "BundleId=b&Language=English",
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    json ad = json::parse(r->body);
    for (const char* link : {"icon", "videoLink", "endCardLink", "clickTrackerURL", "impressionTrackerURL"})
        EXPECT_EQ(ad[link].get<std::string>().rfind(server->BaseUrl() + "/", 0), 0u)
            << link << " " << ad[link];
    Start([](devsrv::ServerConfig& c) { c.publicUrl = "http://10.0.2.2:8765"; });
    ad = json::parse(GetAd()->body);
    EXPECT_EQ(ad["videoLink"].get<std::string>().rfind("http://10.0.2.2:8765/media/", 0), 0u)
        << ad["videoLink"];
}

TEST_F(ServerTest, RevenueThatIsNotAPriceIsRefusedAndSpoilsNoTotal) {
    auto withRevenue = [](const std::string& amount) {
        std::string s = kRevenue;
        return s.replace(s.find("0.0012"), 6, amount);
    };
    for (const char* bad : {"1e309", "0x10", "inf", "nan", "-3.000000000000000", ""}) {
        auto r = client->Post("/prod/RDSPostRevenue", withRevenue(bad), "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
    }
    // What the game sends: the en-US style with thousands groups.
    ASSERT_EQ(client->Post("/prod/RDSPostRevenue", withRevenue("1,234.500000000000000"), "application/json")
                  ->status,
              200);
    EXPECT_EQ(Rows("revenue"), 1);
    EXPECT_EQ(Rows("rejected"), 6);
    json stats = json::parse(client->Get("/api/stats")->body);
    EXPECT_DOUBLE_EQ(stats["revenue"][0]["amount"].get<double>(), 1234.5);
    EXPECT_EQ(stats["latestRejected"][0]["reason"],
              "member Revenue is not a finite non-negative decimal number");
}

TEST_F(ServerTest, TheDashboardsControlsLastAcrossARestartOfTheServer) {
    std::ofstream(dir.Path("remote.json"))
        << R"({ "overworld_on_off": "1", "ads_interval": "25", "other": "x" })";
    Start([&](devsrv::ServerConfig& c) { c.stateDir = dir.Path("state"); });
    EXPECT_EQ(Control("/control/remote-config", "overworld_on_off=0&ads_interval=40")->status, 200);
    EXPECT_EQ(Control("/control/fill-rate", "fillRate=0")->status, 200);
    for (const char* bad : {"overworld_on_off=2", "ads_interval=-1", "ads_interval=9999", "ads_interval=1e3",
                            "level_order=1,2,3"})
        EXPECT_EQ(Control("/control/remote-config", bad)->status, 400) << bad;
    EXPECT_EQ(Control("/control/fill-rate", "fillRate=1.5")->status, 400);
    Start([&](devsrv::ServerConfig& c) { c.stateDir = dir.Path("state"); });
    json doc = json::parse(client->Get("/remote-config")->body);
    EXPECT_EQ(doc["overworld_on_off"], "0");
    EXPECT_EQ(doc["ads_interval"], "40");
    EXPECT_EQ(doc["other"], "x");  // what the form does not set stays
    json controls = json::parse(client->Get("/api/controls")->body);
    EXPECT_EQ(controls["fillRate"], 0.0);
    EXPECT_EQ(controls["gameArgs"], json::array({"--set", "services.mediation.fillRate=0"}));
    // The shipped document is not touched, and an edit of it (newer than the copy) wins from the
    // next read on, the server still running.
    EXPECT_EQ(json::parse(ReadAll(dir.Path("remote.json")))["overworld_on_off"], "1");
    std::filesystem::last_write_time(dir.Path("state/remote-config.json"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(json::parse(client->Get("/remote-config")->body)["overworld_on_off"], "1");
    EXPECT_EQ(Control("/control/remote-config", "overworld_on_off=0")->status, 200);
    EXPECT_EQ(Control("/control/remote-config/restore")->status, 200);
    EXPECT_EQ(json::parse(client->Get("/remote-config")->body)["overworld_on_off"], "1");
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
