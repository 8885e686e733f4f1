#pragma once
// The whole level loop in a test: content/levels/play_scene.json (managers, the in-game and
// end-of-level panels) over the real content, a fresh data folder whose saved level is chosen by
// the test, and the engine as the player runs it. Deterministic: fixed frame time, seeded random.
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace leveltest {

struct PlayWorld {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;

    explicit PlayWorld(int savedLevel, int ownedSkins = 1) {
        t->log.SetEcho(std::getenv("STRAPGO_ECHO") != nullptr);
        eng::Json pd = eng::ParseJson(*t->ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = savedLevel;
        pd["ropes"] = eng::Json::array();
        pd["reels"] = eng::Json::array();
        for (int i = 0; i < ownedSkins; ++i) pd["ropes"].push_back(i), pd["reels"].push_back(i);
        data.Write("playerData.json", pd.dump());
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        auto scene = eng::ParseJson(*t->ReadContent("levels/play_scene.json"));
        for (const eng::Json& o : (*scene)["objects"]) t->InstantiateJson(o, nullptr, "play scene");
    }
    eng::SceneObject* Shown(const std::string& path) {
        eng::SceneObject* o = t->Find(path);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
};

}  // namespace leveltest
