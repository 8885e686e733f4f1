// A house interstitial drawn in a real window over the boot scene, with the real video decoder on
// the build's test video: mid-video with its countdown, and the end card with the pulsing install
// button. Saved as PNGs under build/screens/ and checked by pixels at known spots. Needs a display
// (xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/testkit/WindowedGame.h"
#include "engine/net/Http.h"
#include "engine/net/tests/TestServer.h"
#include "sdk/houseads/AdCore.h"
#include "sdk/houseads/EndCard.h"
#include "sdk/houseads/TavoAdsCore.h"
#include "sdk/houseads/Video.h"

namespace {

using TavoSdk::TavoAdsCore;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct HouseAdScreens : app::test::WindowedGame {
    testpeer::Server server;
    std::string media = STRAPGO_TEST_MEDIA_DIR;

    void SetUp() override {
        server->set_post_routing_handler(
            [](const httplib::Request&, httplib::Response& res) { res.set_header("Connection", "close"); });
        auto file = [this](std::string path, const char* type) {
            return [body = ReadAll(media + path), type](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, type);
            };
        };
        server->Get("/ad.mp4", file("/ad.mp4", "video/mp4"));
        server->Get("/card.gif", file("/card.gif", "image/gif"));
        server->Get("/icon.png", file("/icon.png", "image/png"));
        server->Get("/impression", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        std::string ad = R"({"gameName":"Parking Jam","icon":")" + server.Url("/icon.png") +
                         R"(","videoName":"intro","videoLink":")" + server.Url("/ad.mp4") +
                         R"(","endCardName":"cardA","endCardLink":")" + server.Url("/card.gif") +
                         R"(","clickTrackerURL":")" + server.Url("/click?a={0}") +
                         R"(","impressionTrackerURL":")" + server.Url("/impression") + R"("})";
        server->Post("/api/LocalAds/GetAd", [ad](const httplib::Request&, httplib::Response& res) {
            res.set_content(ad, "application/json");
        });
        if (!Open({"hosts.houseAds=" + server.Url(""), "platform.openUrl=log",
                   "services.mediation.fillRate=0", "services.mediation.initDelaySeconds=60"}))
            return;
        (*t)->AddSystem(std::make_unique<eng::Http>());
        t->dt = 1.0 / 30;  // the video's own rate: half the frames to draw in software GL
        ASSERT_TRUE((*t)->LoadSceneNow(0));
    }
    // Frames paced near real time, so the decoder stays ahead of the frame clock.
    void Play(double seconds) {
        double end = (*t)->time.unscaledTime + seconds;
        while ((*t)->time.unscaledTime < end) {
            t->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }
    void Save(const char* name) {
        std::filesystem::path dir = std::filesystem::path(eng::test::SourceDir()) / "build" / "screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(renderer->Screenshot((dir / name).string()));
    }
};

TEST_F(HouseAdScreens, InterstitialMidVideoAndEndCard) {
    TavoAdsCore::instance()->Initialize();
    TavoSdk::Ads::AdCore* ad = nullptr;
    ASSERT_TRUE(t->RunUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ad = TavoAdsCore::loadedInterstitial();
            return ad && ad->video && ad->endCard && ad->video->IsVideoReady() &&
                   ad->endCard->IsEndCardReady();
        },
        30));
    eng::Ref<TavoSdk::Ads::AdCore> alive(ad);
    ASSERT_TRUE(TavoAdsCore::ShowInterstitial());
    Play(1.2);
    Save("houseads_interstitial.png");
    EXPECT_EQ(ad->timer->time->text, "4");
    EXPECT_GT(ad->video->videoPlayer->framesShown(), 10);
    // The test picture's colour bars fill the middle of the screen; the countdown disc is dark.
    eng::Color mid = At(540, 700);
    EXPECT_GT(mid.r + mid.g + mid.b, 0.3f);
    EXPECT_LT(app::test::Luma(At(970, 110)), 0.5f);

    // The video ends at 2 s: the end card, then its close button and the install button's pulse.
    Play(1.6);
    ASSERT_TRUE(ad->onEndCard);
    Play(1.3);
    Save("houseads_endcard.png");
    eng::Color backdrop = At(40, 1000);
    EXPECT_LT(backdrop.r, 0.2f);
    EXPECT_GT(backdrop.b, 0.25f);
    eng::Color install = At(300, 1640);  // the orange install button, left of its label
    EXPECT_GT(install.r, 0.85f);
    EXPECT_LT(install.b, 0.35f);
    ad->CloseClick();
    Play(0.7);
    EXPECT_FALSE(alive);
}

}  // namespace
