#pragma once
// The game as a player reaches it: the boot scene over the fake ad network, then the game scene
// with its store and reward panels, a saved level and owned skins chosen by the test. Rewarded ads
// are answered by the test: paid (watched to the end) or not.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/testkit/MapSwitch.h"
#include "app/testkit/Player.h"
#include "engine/input/Input.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/EndGamePanel.h"
#include "game/ui/InstantOfferPanel.h"
#include "game/ui/StorePanel.h"
#include "game/ui/WatchAndGetPanel.h"
#include "sdk/ads/tests/AdsFixture.h"
#include "sdk/analytics/RemoteManager.h"

namespace storetest {

inline std::vector<int> Range(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

struct StoreWorld {
    adstest::AdsApp a;
    eng::Input* input = nullptr;
    /// Taps settle for two frames (a panel switched by the press has opened).
    app::test::Player player{a.t(), {.framesAfter = 2}};

    StoreWorld(int savedLevel, const std::vector<int>& ropes, const std::vector<int>& reels) {
        a.t()->log.SetEcho(std::getenv("STRAPGO_ECHO") != nullptr);
        a.t()->log.SetCapture(true);
        eng::Json pd = eng::ParseJson(*a.app().ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = savedLevel;
        pd["ropes"] = ropes;
        pd["reels"] = reels;
        a.s.data.Write("playerData.json", pd.dump());
        input = a.app().GetSystem<eng::Input>();
        app::test::SwitchLevelMapOff(a.app());  // straight into the level; map tests switch it on
        a.BootWithNetwork(svc::ConsentDialogState::DoesNotApply);
        bool inGame = a.t().RunUntil(
            [] { return GameManager::Instance() && GameManager::Instance()->currentLevel; }, 30);
        EXPECT_TRUE(inGame) << "the game scene never showed a level";
        a.t().RunSeconds(0.3);
    }

    eng::App& app() { return a.app(); }
    eng::test::TestApp& t() { return a.t(); }
    GameManager& gm() { return *GameManager::Instance(); }
    DataManager& data() { return *DataManager::Instance(); }
    TavoSdk::RemoteManager& remote() { return *TavoSdk::RemoteManager::Instance(); }
    StorePanel& store() { return *MenuManager::Instance()->GetPanel<StorePanel>(); }
    WatchAndGetPanel& gift() { return *MenuManager::Instance()->GetPanel<WatchAndGetPanel>(); }
    InstantOfferPanel& offer() { return *MenuManager::Instance()->GetPanel<InstantOfferPanel>(); }
    EndGamePanel& end() { return *MenuManager::Instance()->GetPanel<EndGamePanel>(); }

    bool Shown(const std::string& path) {
        eng::SceneObject* o = app().Find(path);
        return o && o->activeInHierarchy();
    }
    /// Tap `path`, which asks for a rewarded ad, and answer the ad: watched to the end or closed early.
    void TapAndWatch(const std::string& path, bool pays) {
        a.mediation.rewardedReady = true;
        int shows = a.mediation.calls.Count("ShowRewardedAd");
        player.Tap(path);
        ASSERT_EQ(a.mediation.calls.Count("ShowRewardedAd"), shows + 1) << path << " asked for no ad";
        auto info = a.mediation.Info(a.Rw());
        a.mediation.rewarded.displayed.Fire(info);
        if (pays) a.mediation.rewarded.receivedReward.Fire(info);
        a.mediation.rewarded.hidden.Fire(info);
        t().RunSeconds(1.2);  // the facade's settle after the close
    }
    void Win() {
        input->PressKey("W");
        t().Frame();
    }
    /// What playerData.json on disk says the player owns.
    std::vector<int> SavedList(const char* key) {
        std::ifstream in(a.s.data.path() / "playerData.json");
        std::stringstream ss;
        ss << in.rdbuf();
        auto j = eng::ParseJson(ss.str());
        std::vector<int> out;
        if (j && j->contains(key))
            for (auto& v : (*j)[key]) out.push_back(v.get<int>());
        return out;
    }
    int SavedInt(const char* key) {
        std::ifstream in(a.s.data.path() / "playerData.json");
        std::stringstream ss;
        ss << in.rdbuf();
        auto j = eng::ParseJson(ss.str());
        return j && j->contains(key) ? (*j)[key].get<int>() : -1;
    }
    /// Attribution events sent under `key` so far.
    int Attributions(const std::string& key) {
        std::string token;
        for (const auto& row : a.core().GetConfigData().attributionEvents)
            if (row.Key == key) token = row.Value;
        int n = 0;
        for (const auto& e : a.fakes->attribution.events) n += e.token == token ? 1 : 0;
        return n;
    }
};

}  // namespace storetest
