// The video player over FFmpeg on the build's test video (H.264 + AAC, 2 s, 360x640), served by an
// in-process HTTP peer: download to the cache, prepare on the worker, play to the end on the
// frame clock, sound into the sink; the failure paths, each reported once on the main thread;
// what may take the cache name, slow links, and one download shared by several players.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/Http.h"
#include "engine/net/tests/TestServer.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"
#include "engine/testkit/TestKit.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct VideoApp {
    eng::test::TestApp t;
    eng::test::TempDir data;
    std::string mp4 = ReadText(std::string(STRAPGO_TEST_MEDIA_DIR) + "/ad.mp4");
    std::atomic<int> downloads{0};  // counted on the peer's handler threads
    std::atomic<int> flakyHits{0};
    std::atomic<bool> stop{false};
    // After what its routes read: stopped, and its handler threads joined, before those go.
    testpeer::Server server;
    testpeer::StopOnExit release{stop};  // frees stalled handlers before the server joins them
    eng::NullAudioSink* sink = nullptr;
    eng::VideoPlayer* player = nullptr;
    int prepared = 0, ended = 0, errors = 0;
    std::string lastError;

    explicit VideoApp(eng::HttpOptions http = {}) {
        eng::PlatformOptions o;
        o.dataDir = data.str();
        o.contentDir = eng::test::SourceDir() + "/content";
        o.environmentSettings = "";
        t->SetService(std::make_shared<eng::Platform>(o));
        t->AddSystem(std::make_unique<eng::Http>(http));
        auto own = std::make_shared<eng::NullAudioSink>();
        sink = own.get();
        t->SetService<eng::AudioSink>(own);
        // Closed after each reply, so the peer's keep-alive wait does not hold up the test's end.
        server->set_post_routing_handler(
            [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
        server->Get("/ad.mp4", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads;
            res.set_content(mp4, "video/mp4");
        });
        server->Get("/half.mp4", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(mp4.substr(0, mp4.size() / 2), "video/mp4");
        });
        server->Get("/junk.mp4", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(5000, 'x'), "video/mp4");
        });
        server->Get("/missing.mp4",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // A hotspot's login page with a 200 the first time, the video afterwards.
        server->Get("/flaky.mp4", [this](const httplib::Request&, httplib::Response& res) {
            if (flakyHits++ == 0)
                res.set_content("<html><body>Sign in to the free Wi-Fi</body></html>", "text/html");
            else
                res.set_content(mp4, "video/mp4");
        });
        server->Get("/slow.mp4", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads;
            testpeer::Trickle(res, mp4, {10000, 0.1}, &stop, "video/mp4");  // 100 KB/s: 2.2 s
        });
        server->Get("/stalls.mp4", [this](const httplib::Request&, httplib::Response& res) {
            testpeer::Trickle(res, mp4, {400, 0.05, 800}, &stop, "video/mp4");
        });
    }
    std::string CacheFolder() const { return data.str() + "/video_cache"; }
    /// Names in the cache folder (the cache file and any temporary one).
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(CacheFolder(), ec))
            names.push_back(e.path().filename().string());
        return names;
    }

    eng::VideoPlayer& Make(const std::string& path) {
        player = &t->CreateObject("Video").AddComponent<eng::VideoPlayer>();
        player->renderWidth = 108;
        player->renderHeight = 192;
        player->url = server.Url(path);
        player->OnPrepared([this] { ++prepared; });
        player->OnEnd([this] { ++ended; });
        player->OnError([this](const std::string& e) {
            ++errors;
            lastError = e;
        });
        return *player;
    }
    // Frames on the fixed frame time at about half the real pace, so the decoder keeps ahead of
    // the simulated clock even on a busy machine.
    bool Until(const std::function<bool()>& pred, double wallSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            t.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        return true;
    }
};

TEST(VideoPlayer, PreparesPlaysToTheEndAndReusesTheCache) {
    ASSERT_FALSE(std::string(STRAPGO_TEST_MEDIA_DIR).empty());
    VideoApp v;
    ASSERT_GT(v.mp4.size(), 1000u);
    eng::NullAudioSink* sink = v.sink;
    eng::VideoPlayer& p = v.Make("/ad.mp4");
    p.Prepare();
    EXPECT_FALSE(p.isPrepared());
    ASSERT_TRUE(v.Until([&] { return p.isPrepared() || v.errors; })) << v.lastError;
    ASSERT_EQ(v.errors, 0) << v.lastError;
    EXPECT_EQ(v.prepared, 1);
    EXPECT_NEAR(p.length(), 2.0, 0.1);
    p.Play();
    double started = v.t->time.unscaledTime;
    ASSERT_TRUE(v.Until([&] { return v.ended > 0 || v.errors; }, 20));
    EXPECT_EQ(v.errors, 0) << v.lastError;
    double played = v.t->time.unscaledTime - started;
    EXPECT_GE(played, 1.95);  // on the frame clock, not the wall clock
    EXPECT_LE(played, 2.5);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_GT(p.framesShown(), 30);
    EXPECT_EQ(p.targetTexture()->width(), 108);
    EXPECT_EQ(sink->sampleRate, 44100);
    EXPECT_NEAR(static_cast<double>(sink->framesPlayed), 2.0 * 44100, 0.3 * 44100);

    // The cache file is named by the URL's hash; a second player takes it without downloading.
    std::string cached = eng::VideoPlayer::CachePath(v.data.str() + "/video_cache", p.url);
    EXPECT_TRUE(std::filesystem::exists(cached)) << cached;
    EXPECT_EQ(std::filesystem::path(cached).filename().string().size(), 16u + 6u);
    eng::VideoPlayer& second = v.Make("/ad.mp4");
    second.Prepare();
    ASSERT_TRUE(v.Until([&] { return second.isPrepared(); }));
    EXPECT_EQ(v.downloads, 1);
}

TEST(VideoPlayer, MuteKeepsTheSoundFromTheSink) {
    VideoApp v;
    eng::NullAudioSink* sink = v.sink;
    eng::VideoPlayer& p = v.Make("/ad.mp4");
    p.SetDirectAudioMute(0, true);
    p.Play();  // before prepared: plays once prepared
    ASSERT_TRUE(v.Until([&] { return v.ended > 0 || v.errors; }, 20)) << v.lastError;
    EXPECT_TRUE(p.GetDirectAudioMute(0));
    EXPECT_EQ(sink->framesPlayed, 0u);
    EXPECT_GT(p.framesShown(), 0);
}

TEST(VideoPlayer, BadSourcesEndInOneErrorOnTheMainThread) {
    for (const char* path : {"/junk.mp4", "/missing.mp4", "/half.mp4"}) {
        SCOPED_TRACE(path);
        VideoApp v;
        eng::VideoPlayer& p = v.Make(path);
        p.Play();
        ASSERT_TRUE(v.Until([&] { return v.errors > 0 || v.ended > 0; }, 20));
        // A file cut in half may still open and play what it holds: then it ends instead.
        if (std::string(path) != "/half.mp4") {
            EXPECT_EQ(v.errors, 1) << v.lastError;
        }
        v.t.Frames(5);
        EXPECT_LE(v.errors + v.ended, 1);
    }
    VideoApp v;
    eng::VideoPlayer& p = v.Make("/ad.mp4");
    p.url.clear();
    p.Prepare();
    EXPECT_EQ(v.errors, 0);  // never inside the caller's own call
    v.t.Frame();
    EXPECT_EQ(v.errors, 1);
    EXPECT_EQ(v.lastError, "no video source");
}

TEST(VideoPlayer, DestroyedWhilePreparingStopsCleanly) {
    VideoApp v;
    eng::VideoPlayer& p = v.Make("/ad.mp4");
    p.Play();
    v.t.Frames(2);
    v.t->Destroy(&p.object());
    v.t.Frames(2);
    EXPECT_EQ(v.errors + v.ended, 0);
}

// A bad 200 reply (a login page) or a damaged cached file once broke the campaign on the device
// for good: the bytes took the cache name before anyone opened them, and a cached file was never
// fetched again. Only what opens and decodes takes the cache name; a cached file that does not is
// deleted, and the next player fetches the video again.
TEST(VideoCache, OnlyAVideoThatPlaysTakesTheCacheName) {
    struct Case {
        const char* name;
        const char* path;
        bool damagedCacheFile;
        const char* error;  // a part of the first player's error
        int fetchesAfter;   // requests the peer saw once the second player is prepared
    } cases[] = {
        {"a login page served with 200", "/flaky.mp4", false, "the downloaded video does not play", 2},
        {"a damaged cached file", "/ad.mp4", true, "the cached video does not play (removed)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoApp v;
        const std::string cached = eng::VideoPlayer::CachePath(v.CacheFolder(), v.server.Url(c.path));
        if (c.damagedCacheFile) {
            std::filesystem::create_directories(v.CacheFolder());
            std::ofstream(cached, std::ios::binary) << v.mp4.substr(0, 300);
        }
        eng::VideoPlayer& first = v.Make(c.path);
        first.Prepare();
        ASSERT_TRUE(v.Until([&] { return first.isPrepared() || v.errors > 0; }));
        EXPECT_EQ(v.errors, 1);
        EXPECT_NE(v.lastError.find(c.error), std::string::npos) << v.lastError;
        EXPECT_TRUE(v.CacheFiles().empty()) << v.CacheFiles().front();  // no file left, temporary or not

        eng::VideoPlayer& second = v.Make(c.path);
        second.Prepare();
        ASSERT_TRUE(v.Until([&] { return second.isPrepared() || v.errors > 1; })) << v.lastError;
        EXPECT_EQ(v.errors, 1) << v.lastError;
        EXPECT_EQ(v.downloads + v.flakyHits, c.fetchesAfter);
        EXPECT_EQ(v.CacheFiles(),
                  std::vector<std::string>{std::filesystem::path(cached).filename().string()});
        EXPECT_TRUE(ReadText(cached) == v.mp4) << "the cache holds something else";
    }
}

// An 89 KB video at 8 KB/s never arrived inside the 10 s every request shared. Media downloads
// have their own limits: a steady trickle arrives, a stalled one is given up on.
TEST(VideoCache, ASlowDownloadArrivesAndAStalledOneFails) {
    eng::HttpOptions o;
    o.connectTimeoutSeconds = 1;
    o.timeoutSeconds = 0.5;  // far less than the slow video takes
    o.mediaTimeoutSeconds = 10;
    o.mediaMinBytesPerSecond = 1024;
    o.mediaStallSeconds = 1;
    struct Case {
        const char* path;
        bool prepares;
        const char* error;
    } cases[] = {{"/slow.mp4", true, ""}, {"/stalls.mp4", false, "too slow"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VideoApp v(o);
        eng::VideoPlayer& p = v.Make(c.path);
        p.Prepare();
        ASSERT_TRUE(v.Until([&] { return p.isPrepared() || v.errors > 0; }, 15));
        EXPECT_EQ(p.isPrepared(), c.prepares) << v.lastError;
        EXPECT_NE(v.lastError.find(c.error), std::string::npos) << v.lastError;
        EXPECT_EQ(v.CacheFiles().size(), c.prepares ? 1u : 0u);
    }
}

// Holds Open until the gate opens, so a player's check of its download lasts as long as a test
// needs; then the FFmpeg stream does the work.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int waiting = 0;
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    int Waiting() {
        std::lock_guard lock(mutex);
        return waiting;
    }
};
// Declared after the App: opens the gate before the App's players join their workers.
struct GateOpener {
    Gate& gate;
    ~GateOpener() { gate.Open(); }
};
class GatedStream final : public eng::VideoStream {
public:
    explicit GatedStream(Gate& gate) : gate_(gate), inner_(eng::MakeFfmpegStream()) {}
    bool Open(const std::string& path, int w, int h, eng::VideoInfo& info, std::string& error) override {
        {
            std::unique_lock lock(gate_.mutex);
            ++gate_.waiting;
            gate_.opened.wait(lock, [this] { return gate_.open; });
        }
        return inner_->Open(path, w, h, info, error);
    }
    eng::StreamStep Next(eng::DecodedFrame& f, eng::DecodedAudio& a, std::string& e) override {
        return inner_->Next(f, a, e);
    }
    bool Rewind(std::string& error) override { return inner_->Rewind(error); }

private:
    Gate& gate_;
    std::unique_ptr<eng::VideoStream> inner_;
};

// The interstitial and the rewarded ad of one campaign ask for its video at the same moment.
TEST(VideoCache, PlayersAskingForOneVideoShareOneDownload) {
    VideoApp v;
    std::vector<eng::VideoPlayer*> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(&v.Make("/ad.mp4"));
        players.back()->Prepare();
    }
    v.t->Destroy(&players[1]->object());  // one goes away before the reply: the others still get it
    ASSERT_TRUE(v.Until([&] { return (players[0]->isPrepared() && players[2]->isPrepared()) || v.errors; }))
        << v.lastError;
    EXPECT_EQ(v.errors, 0) << v.lastError;
    EXPECT_EQ(v.downloads, 1);
    for (int i : {0, 2}) EXPECT_NEAR(players[i]->length(), 2.0, 0.1);

    // A download that every player left is abandoned, and a new player starts its own.
    eng::VideoPlayer& gone = v.Make("/slow.mp4");
    gone.Prepare();
    v.t.Frame();
    v.t->Destroy(&gone.object());
    v.t.Frames(2);
    eng::VideoPlayer& again = v.Make("/slow.mp4");
    again.Prepare();
    ASSERT_TRUE(v.Until([&] { return again.isPrepared() || v.errors; }, 15)) << v.lastError;
    EXPECT_EQ(v.errors, 0) << v.lastError;
}

// A player that asks after the bytes are in, while another still checks them and the cache name
// is not there yet, takes the same bytes instead of a second download.
TEST(VideoCache, APlayerAskingWhileTheDownloadIsCheckedTakesItsBytes) {
    Gate gate;
    VideoApp v;
    GateOpener opener{gate};
    v.t->SetService(std::make_shared<eng::VideoStreamSource>(
        eng::VideoStreamSource{[&gate] { return std::make_unique<GatedStream>(gate); }}));
    eng::VideoPlayer& first = v.Make("/ad.mp4");
    first.Prepare();
    ASSERT_TRUE(v.Until([&] { return gate.Waiting() >= 1 || v.errors; })) << v.lastError;
    EXPECT_TRUE(v.CacheFiles().size() == 1 && v.CacheFiles()[0].find(".part") != std::string::npos);
    eng::VideoPlayer& second = v.Make("/ad.mp4");
    second.Prepare();
    ASSERT_TRUE(v.Until([&] { return gate.Waiting() >= 2 || v.errors; })) << v.lastError;
    gate.Open();
    ASSERT_TRUE(v.Until([&] { return (first.isPrepared() && second.isPrepared()) || v.errors; }))
        << v.lastError;
    EXPECT_EQ(v.errors, 0) << v.lastError;
    EXPECT_EQ(v.downloads, 1);
    EXPECT_EQ(v.CacheFiles().size(), 1u);
}

}  // namespace
