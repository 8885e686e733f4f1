// The boot and ad screens drawn in a real window: the loading screen, the consent panel, a test
// interstitial and the banner, checked by pixels at known spots and saved as PNGs under
// build/screens/. Needs a display (xvfb-run); STRAPGO_REQUIRE_DISPLAY=1 turns a skip into a failure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/testkit/WindowedGame.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/core/GDPRPanel.h"
#include "sdk/core/TavoCore.h"
#include "services/mediation/LocalMediation.h"

namespace {

using app::test::Luma;

struct AdScreens : app::test::WindowedGame {
    void SetUp() override {
        if (!Open({"services.mediation.initDelaySeconds=0.5", "services.mediation.loadLatencySeconds=0",
                   "services.mediation.consentDialogState=applies", "platform.openUrl=log"}))
            return;
        ASSERT_TRUE((*t)->LoadSceneNow(0));
    }
    int CountNear(float x0, float y0, float x1, float y1, eng::Color want, float tol = 0.08f) {
        int n = 0;
        for (float x = x0; x < x1; x += 6)
            for (float y = y0; y < y1; y += 6) {
                eng::Color c = At(x, y);
                if (std::abs(c.r - want.r) < tol && std::abs(c.g - want.g) < tol &&
                    std::abs(c.b - want.b) < tol)
                    ++n;
            }
        return n;
    }
    void Save(const char* name) {
        std::filesystem::path dir = std::filesystem::path(eng::test::SourceDir()) / "build" / "screens";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(renderer->Screenshot((dir / name).string()));
    }
};

const eng::Color kWhite{1, 1, 1, 1};
const eng::Color kOrange{1.0f, 0.698f, 0.243f, 1};  // #FFB23E

TEST_F(AdScreens, LoadingConsentInterstitialAndBanner) {
    // Loading screen: warm background, white logo card, white loading text near the bottom.
    t->Frames(10);
    Save("ads_loading.png");
    EXPECT_GT(CountNear(20, 20, 200, 200, kOrange), 200);
    EXPECT_GT(CountNear(200, 420, 300, 520, kWhite), 50);    // logo card
    EXPECT_GT(CountNear(400, 1470, 700, 1560, kWhite), 10);  // the first loading frame's glyph
    eng::Color strap = At(100, 995);                         // the strap across the screen
    EXPECT_LT(strap.r, 0.35f);
    EXPECT_GT(strap.b, 0.4f);

    // Consent panel over the dimmed loading screen.
    ASSERT_TRUE(t->RunUntil([&] { return (*t)->Find("TavoCore/GDPRPanel/Panel")->activeInHierarchy(); }, 5));
    t->Frames(3);
    Save("ads_consent.png");
    EXPECT_LT(Luma(At(40, 40)), Luma(kOrange) - 0.2f);               // dimmed backdrop
    EXPECT_GT(CountNear(200, 1000, 880, 1200, kWhite, 0.03f), 100);  // card body
    eng::Color header = At(150, 380);                                // orange header band
    EXPECT_GT(header.r, 0.9f);
    EXPECT_LT(header.b, 0.3f);

    // Tick the box, press OK: ads get prepared; show the banner and an interstitial.
    auto* core = TavoSdk::TavoCore::instance();
    core->gdpr_panel->ConsentButtonPressed();
    core->gdpr_panel->OkButtonPressed();
    TavoSdk::Advertisements::ShowBanner();
    t->Frames(5);
    Save("ads_banner.png");
    EXPECT_GT(CountNear(300, 1860, 1000, 1915, kWhite, 0.03f), 60);  // white strip at the bottom
    EXPECT_GT(CountNear(20, 20, 200, 200, kOrange), 200);  // the loading screen still above the game

    (*t)->clock.Move(30);
    ASSERT_TRUE(TavoSdk::Advertisements::ShowInterstitial());
    t->Frames(5);
    Save("ads_interstitial.png");
    EXPECT_EQ((*t)->time.timeScale, 0);
    EXPECT_LT(Luma(At(30, 1700)), 0.2f);  // dark backdrop
    eng::Color hero = At(150, 400);       // orange hero band
    EXPECT_GT(hero.r, 0.9f);
    EXPECT_LT(hero.b, 0.3f);
    EXPECT_GT(CountNear(250, 430, 830, 700, kWhite, 0.05f), 40);  // "Test ad"

    // Close it, then a rewarded test ad watched to the end, then the overlay while it settles.
    auto* local = dynamic_cast<svc::LocalMediation*>((*t)->GetService<svc::MediationSdk>());
    ASSERT_TRUE(local);
    local->CloseAd();
    t->Frames(3);
    EXPECT_EQ((*t)->time.timeScale, 1);
    bool rewarded = false;
    TavoSdk::Advertisements::Reward([&] { rewarded = true; });
    t->Frames(30);
    Save("ads_rewarded.png");
    eng::Color green = At(150, 400);
    EXPECT_GT(green.g, 0.7f);
    EXPECT_LT(green.r, 0.4f);
    t->RunSeconds(5);
    local->CloseAd();
    t->Frames(20);
    Save("ads_overlay.png");
    EXPECT_TRUE((*t)->Find("TavoCore/OnAdPanel/Panel")->activeInHierarchy());
    EXPECT_GT(CountNear(400, 800, 640, 1040, kWhite, 0.05f), 20);  // the white centre gear
    t->RunSeconds(1.2);
    EXPECT_TRUE(rewarded);
    EXPECT_FALSE((*t)->Find("TavoCore/OnAdPanel/Panel")->activeInHierarchy());
}

}  // namespace
