#pragma once
// A fresh App with the platform, the outside services as fakes, the fake ad network and the real
// engine (headless, no network), plus helpers to boot scene 0 and drive the ad network.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "sdk/ads/Advertisements.h"
#include "sdk/ads/OnAdPanel.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/core/GDPRPanel.h"
#include "sdk/core/TavoCore.h"
#include "sdk/tests/SdkFixture.h"
#include "sdk/tests/ServiceFakes.h"
#include "services/mediation/FakeMediation.h"

namespace adstest {

struct AdsApp {
    sdktest::SdkApp s;
    std::unique_ptr<sdktest::ServiceFakes> fakes;
    svc::FakeMediation mediation;

    explicit AdsApp(std::vector<std::string> overrides = {}) : s(std::move(overrides), /*withHttp=*/false) {
        app().SetService<svc::MediationSdk>(
            std::shared_ptr<svc::MediationSdk>(std::shared_ptr<void>(), &mediation));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(app(), setup);
        // After the engine, so that the fakes replace the local stand-ins it installs.
        fakes = std::make_unique<sdktest::ServiceFakes>(s.app());
    }

    // The remote-config worker thread touches the other fakes: let it finish before they go.
    ~AdsApp() {
        if (!fakes->remote.holdDependencyCheck) fakes->remote.JoinDependencyCheck();
    }

    eng::App& app() { return s.app(); }
    eng::test::TestApp& t() { return s.t; }
    eng::PrefStore& prefs() { return s.platform->prefs; }

    /// Load the boot scene and run its first frame.
    void Boot() {
        ASSERT_TRUE(app().LoadSceneNow(0));
        t().Frame();
    }
    TavoSdk::TavoCore& core() { return *TavoSdk::TavoCore::instance(); }
    eng::SceneObject* Find(const char* path) { return app().Find(path); }
    bool Active(const char* path) {
        eng::SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    /// Boot, let the network report `state`, and run a frame.
    void BootWithNetwork(svc::ConsentDialogState state) {
        Boot();
        mediation.FireInitialized(state);
        // The provider's readiness comes from its worker thread: let it land before frames run.
        if (!fakes->remote.holdDependencyCheck) fakes->remote.JoinDependencyCheck();
        t().Frame();
    }
    std::string Inter() { return TavoSdk::Advertisements::InterstitialAdUnitId(); }
    std::string Rw() { return TavoSdk::Advertisements::RewardedAdUnitId(); }
};

}  // namespace adstest
