#pragma once
// For tests about level play rather than the level map: the game scene's remote settings holder
// keeps its authored values (the shipped defaults) with the level-map switch off, however and
// whenever the game scene is loaded (straight away or at the end of a boot), so start-up and Next
// load levels directly.

#include <memory>

#include "engine/core/App.h"
#include "sdk/analytics/RemoteManager.h"

namespace app::test {

class LevelMapOff final : public eng::System {
public:
    void BeginFrame() override {
        // Before the start-up reads the switch (RemoteManager::Init marks it ready).
        TavoSdk::RemoteManager* remote = TavoSdk::RemoteManager::Instance();
        if (!remote || remote->isReady) return;
        remote->useRemote = false;
        remote->remote_overworld_on_off = false;
    }
};

/// Switch the level map off for every game scene `app` loads from now on.
inline void SwitchLevelMapOff(eng::App& app) {
    if (!app.GetSystem<LevelMapOff>()) app.AddSystem(std::make_unique<LevelMapOff>());
}

}  // namespace app::test
