#pragma once
// A fresh App for the house ads: the platform, the HTTP client, every component type, a bare
// TavoCore with the wait overlay (for the analytics facade and the player), the house-ad manager,
// and an in-process house-ad server with its media: an ad record, a PNG icon, a GIF end card and
// a video. The video is decoded by a scripted stream (no FFmpeg), so timelines run on the frame
// clock alone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Registration.h"
#include "engine/core/SceneObject.h"
#include "engine/media/VideoStream.h"
#include "engine/media/tests/GifMaker.h"
#include "engine/net/Http.h"
#include "engine/net/tests/TestServer.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"
#include "engine/testkit/TestKit.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/core/TavoCore.h"
#include "sdk/houseads/TavoAdsCore.h"

namespace houseadstest {

/// A video of `length` seconds at 10 frames per second; fails at `failAt` when it is set.
struct FakeVideo {
    double length = 8;
    double failAt = -1;
    bool openFails = false;
};

class FakeStream final : public eng::VideoStream {
public:
    explicit FakeStream(FakeVideo v) : v_(v) {}
    bool Open(const std::string&, int w, int h, eng::VideoInfo& info, std::string& error) override {
        if (v_.openFails) {
            error = "scripted open failure";
            return false;
        }
        w_ = w;
        h_ = h;
        info.length = v_.length;
        info.width = w;
        info.height = h;
        return true;
    }
    eng::StreamStep Next(eng::DecodedFrame& frame, eng::DecodedAudio&, std::string& error) override {
        double pts = next_ * 0.1;
        if (v_.failAt >= 0 && pts >= v_.failAt) {
            error = "scripted decoding failure";
            return eng::StreamStep::Error;
        }
        if (pts >= v_.length - 1e-9) return eng::StreamStep::End;
        ++next_;
        frame.pts = pts;
        // No pixels: a frame costs nothing, so the scripted video never falls behind the
        // simulated clock (the player skips a frame it cannot draw).
        frame.rgba.clear();
        return eng::StreamStep::Frame;
    }
    bool Rewind(std::string&) override {
        next_ = 0;
        return true;
    }

private:
    FakeVideo v_;
    int w_ = 0, h_ = 0, next_ = 0;
};

inline std::string PngBytes() {
    eng::test::TempDir dir;
    std::string path = dir.str() + "/icon.png";
    std::vector<uint8_t> px(16 * 16 * 4, 200);
    eng::WritePng(path, 16, 16, px);
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string out;
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

inline std::string GifBytes(const std::string& comment = "") {
    using eng::test::SolidFrame;
    auto a = SolidFrame(8, 8, 1, 10);
    a.commentBefore = comment;
    auto bytes = eng::test::MakeGif(8, 8, {a, SolidFrame(8, 8, 2, 10)});
    return std::string(bytes.begin(), bytes.end());
}

struct Runner final : eng::Component {};

struct Served {
    std::mutex mutex;
    std::string adBody;
    int adStatus = 200;
    std::string icon = PngBytes(), gif = GifBytes(), video = "not really a video";
    int iconStatus = 200, gifStatus = 200, impressionStatus = 200;
    std::atomic<int> adHits{0}, impressionHits{0}, videoHits{0};
    std::vector<std::string> impressionTargets;  // as they arrived, query and all
    std::vector<std::string> forms;
    std::vector<std::vector<std::string>> headerNames;
};

struct HouseAdsApp {
    // What the routes serve outlives the server, whose handler threads may still be answering a
    // request while the fixture is torn down; the server outlives the App's requests.
    Served served;
    testpeer::Server server;
    eng::test::TestApp t;
    eng::test::TempDir data;
    eng::Platform* platform = nullptr;
    eng::Http* http = nullptr;
    FakeVideo video;
    TavoSdk::TavoCore* core = nullptr;
    TavoSdk::OnAdPanel* panel = nullptr;
    eng::SceneObject* overlay = nullptr;
    TavoSdk::TavoAdsCore* manager = nullptr;
    std::vector<std::string> opened;

    explicit HouseAdsApp(std::string locale = "en_US.UTF-8") {
        ServeRoutes();
        eng::PlatformOptions o;
        o.dataDir = data.str();
        o.contentDir = eng::test::SourceDir() + "/content";
        o.environmentSettings = "";
        o.locale = locale;
        o.overrides = {"hosts.houseAds=" + server.Url(""), "platform.openUrl=log"};
        platform = &t->SetService(std::make_shared<eng::Platform>(o));
        platform->device.SetUrlRecorder([this](const std::string& url) { opened.push_back(url); });
        eng::HttpOptions h;
        h.connectTimeoutSeconds = 2;
        h.timeoutSeconds = 5;
        http = &t->AddSystem(std::make_unique<eng::Http>(h));
        app::RegisterAllComponents(t->registry);
        t->SetService(std::make_shared<eng::VideoStreamSource>(
            eng::VideoStreamSource{[this] { return std::make_unique<FakeStream>(video); }}));
        eng::SceneObject& coreObj = t->CreateObject("TavoCore");
        panel = &coreObj.AddComponent<TavoSdk::OnAdPanel>();
        overlay = &t->CreateObject("Overlay", &coreObj.transform());
        overlay->SetActive(false);
        panel->onAdPanel = overlay;
        core = &coreObj.AddComponent<TavoSdk::TavoCore>();
        manager = &t->CreateObject("TavoAds").AddComponent<TavoSdk::TavoAdsCore>();
        t.Frame();
    }

    void ServeRoutes() {
        server->set_post_routing_handler(
            [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
        server->Post("/api/LocalAds/GetAd", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(served.mutex);
            ++served.adHits;
            served.forms.push_back(req.body);
            std::vector<std::string> names;
            for (auto& [k, v] : req.headers)
                if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT")
                    names.push_back(k);
            served.headerNames.push_back(names);
            res.status = served.adStatus;
            res.set_content(served.adBody, "application/json");
        });
        auto media = [this](std::string Served::*body, int Served::*status, const char* type) {
            return [this, body, status, type](const httplib::Request&, httplib::Response& res) {
                std::lock_guard lock(served.mutex);
                res.status = served.*status;
                res.set_content(served.*body, type);
            };
        };
        server->Get("/media/icon.png", media(&Served::icon, &Served::iconStatus, "image/png"));
        server->Get("/media/card.gif", media(&Served::gif, &Served::gifStatus, "image/gif"));
        server->Get(R"(/media/[a-z0-9_]+\.mp4)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(served.mutex);
            ++served.videoHits;
            res.set_content(served.video, "video/mp4");
        });
        server->Get("/impression", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(served.mutex);
            ++served.impressionHits;
            served.impressionTargets.push_back(req.target);
            res.status = served.impressionStatus;
            res.set_content("ok", "text/plain");
        });
    }

    /// A complete ad record pointing at this server's media; `videoPath` differs per test so the
    /// video cache (named by URL) never mixes tests.
    std::string AdJson(const std::string& gameName = "Parking Jam",
                       const std::string& videoPath = "/media/ad.mp4") {
        return R"({"gameName":")" + gameName + R"(","campaignName":"winter","icon":")" +
               server.Url("/media/icon.png") + R"(","videoName":"intro","videoLink":")" +
               server.Url(videoPath) + R"(","endCardName":"cardA","endCardLink":")" +
               server.Url("/media/card.gif") + R"(","clickTrackerURL":" )" +
               server.Url("/click?app={0}&type={1}&creative={2}") + R"( ","impressionTrackerURL":")" +
               server.Url("/impression?type={1}") + R"("})";
    }
    void Serve(std::string body, int status = 200) {
        std::lock_guard lock(served.mutex);
        served.adBody = std::move(body);
        served.adStatus = status;
    }

    eng::App& app() { return t.app(); }
    /// Frames (sleeping a little, so transfers and the worker move) until `pred` or the wall limit.
    bool RunUntil(const std::function<bool()>& pred, double wallSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            t.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }
    /// Frames for `seconds` of the App's real time, each with a short sleep so the video worker
    /// keeps pace with the simulated clock.
    void RunFor(double seconds) {
        double end = t->time.unscaledTime + seconds - 1e-9;
        while (t->time.unscaledTime < end) {
            t.Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(150));
        }
    }
    /// Analytics events of `name` seen (sent or dropped: the facade logs either).
    int Events(const std::string& name) {
        int n = 0;
        for (auto& line : t->log.Lines())
            if (line.text.rfind("Analytics", 0) == 0 && line.text.size() > name.size() &&
                line.text.compare(line.text.size() - name.size() - 2, std::string::npos, ": " + name) == 0)
                ++n;
        return n;
    }
    bool Logged(const std::string& line) { return t->log.Contains(line); }
    std::string LogText() {
        std::string out;
        for (auto& line : t->log.Lines()) out += line.text + "\n";
        return out;
    }
};

}  // namespace houseadstest
