#pragma once
// A small game world for level tests: the engine as the player runs it (input, physics, camera
// ray), the managers the level components talk to, and an in-game panel with a Go button and a
// countdown label. Levels come from hand-made template JSON.
#include <memory>
#include <string>

#include "app/Engine.h"
#include "app/testkit/Player.h"
#include "app/testkit/WindowedGame.h"
#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MenuManager.h"
#include "game/levels/Level.h"
#include "game/ui/InGamePanel.h"

namespace leveltest {

struct LevelWorld {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    eng::Camera* cam = nullptr;
    GameManager* gm = nullptr;
    DataManager* dm = nullptr;
    InGamePanel* panel = nullptr;
    app::test::Player player{t};

    LevelWorld() {
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;

        // From (0, 6, -6) to (0, 0.5, 0.5) the view drops 5.5 over 6.5 forward, about 40 degrees
        // down. BeltJson tilts its Grip box by the same 40.
        eng::SceneObject& camObj = t->CreateObject("Main Camera");
        camObj.tag = "MainCamera";
        camObj.transform().localPosition = {0, 6, -6};
        camObj.transform().LookAt({0, 0.5f, 0.5f});
        cam = &camObj.AddComponent<eng::Camera>();

        dm = &t->CreateObject("DataManager").AddComponent<DataManager>();
        gm = &t->CreateObject("GameManager").AddComponent<GameManager>();
        gm->SetEnabled(false);  // no start-up sequence: the tests build their own level
        auto& mm = t->CreateObject("MenuManager").AddComponent<MenuManager>();
        eng::SceneObject& panelObj = t->CreateObject("InGamePanel");
        panelObj.AddComponent<eng::CanvasGroup>();
        panel = &panelObj.AddComponent<InGamePanel>();
        eng::SceneObject& go = t->CreateObject("GoButton", &panelObj.transform());
        go.SetActive(false);
        panel->goButton = &go;
        eng::SceneObject& label = t->CreateObject("CountDown", &panelObj.transform());
        label.SetActive(false);
        panel->countDownText = &label.AddComponent<eng::Text>();
        mm.panels.emplace_back(panel);
        // This frame is stepped only after the panel's button and label are set, so no update sees
        // them empty.
        t.Frame();
    }

    // Returns null when the text does not parse. No frame is stepped here, so the caller advances
    // time. A root without a Level component leaves the manager's current level as it was.
    eng::SceneObject* Build(const std::string& json) {
        auto j = eng::ParseJson(json);
        if (!j) return nullptr;
        eng::SceneObject* root = t->InstantiateJson(*j, nullptr, "test level");
        if (root)
            if (auto* lvl = root->GetComponent<Level>()) gm->currentLevel = lvl;
        return root;
    }

    /// Press the current level's Go as its button would, run the frame at whose end the Go
    /// routine starts its work, and start the player's clock there (player.RunToClock(t) then
    /// runs to t seconds of game time into the drive).
    void Go() {
        gm->currentLevel->OnGoButtonPressed();
        t.Frame();
        player.StartClock();
    }

    // The depth is dropped, so the point is meaningful only for an object in front of the camera.
    eng::Vec2 ScreenOf(const eng::SceneObject& o) const {
        eng::Vec3 s = cam->WorldToScreenPoint(o.transform().position());
        return {s.x, s.y};
    }
    /// Press on `from`, slide to `to` over `frames`, hold a frame; release unless told not to.
    void Drag(eng::Vec2 from, eng::Vec2 to, int frames = 12, bool release = true) {
        // The press gets a frame of its own at the start point, before any movement. With 12 steps
        // a full drag takes 15 frames: press, 12 moves, hold and release.
        input->SetPointer(true, from);
        t.Frame();
        for (int i = 1; i <= frames; ++i) {
            // Counting from 1 makes the last step land on the target: of 12 steps, the third is at
            // 0.25 and the last at 1. With zero frames the loop is skipped, so nothing is divided
            // by zero.
            float u = static_cast<float>(i) / frames;
            input->SetPointer(true, from + (to - from) * u);
            t.Frame();
        }
        t.Frame();
        if (release) Release(to);
    }
    void Release(eng::Vec2 at) {
        input->SetPointer(false, at);
        t.Frame();
    }
};

/// One belt (Sabit, End, invisible collider) at x, with buckles given as x positions.
inline std::string BeltJson(const std::string& name, float x, float z = 0, const std::string& at = "Ropes/") {
    auto f = [](float v) { return std::to_string(v); };
    // References are paths from the level root, so the prefix must match where the belt is nested:
    // for BeltA, "@Sabit/Reel" becomes "Ropes/BeltA/Sabit/Reel".
    const std::string p = at + name + "/";
    std::string json = R"({ "name": ")" + name + R"(", "transform": { "position": [)" + f(x) + ", 0.8, " +
                       f(z) +
                       R"(] },
      "components": [ { "type": "Belt", "ropes": [ {"ref": "@Ropes/R0"}, {"ref": "@Ropes/R1"}, {"ref": "@Ropes/R2"},
          {"ref": "@Ropes/R3"}, {"ref": "@Ropes/R4"}, {"ref": "@Ropes/R5"}, {"ref": "@Ropes/R6"} ],
          "reels": [ "pictures/reel_1.png", "pictures/reel_2.png" ],
          "reel": { "ref": "@Sabit/Reel", "component": "SpriteRenderer" } } ],
      "children": [
        { "name": "Sabit", "children": [ { "name": "Reel", "components": [ { "type": "SpriteRenderer" } ] } ] },
        { "name": "Ropes", "children": [ { "name": "R0" }, { "name": "R1" }, { "name": "R2" }, { "name": "R3" },
            { "name": "R4" }, { "name": "R5" }, { "name": "R6" } ] },
        { "name": "Gorunmez", "active": false,
          "components": [ { "type": "BoxCollider", "size": [0.6, 0.6, 0.2] } ] },
        { "name": "End", "transform": { "position": [0.5, -0.3, 0] },
          "components": [ { "type": "Rigidbody", "isKinematic": true },
                          { "type": "Belt_Car", "Sabit": {"ref": "@Sabit"}, "gorunmezCol": {"ref": "@Gorunmez"} } ],
          "children": [ { "name": "Grip", "transform": { "euler": [40, 0, 0] },
            "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [0.3, 0.3, 2], "center": [0, 0, 0.75] } ] } ] } ] })";
    // The search restarts from the beginning each time, so it ends only if neither the name nor
    // the parent path contains an @.
    for (size_t i; (i = json.find('@')) != std::string::npos;) json.replace(i, 1, p);
    return json;
}

inline std::string BuckleJson(const std::string& name, float x, float z = 0) {
    auto f = [](float v) { return std::to_string(v); };
    // The height 0.5 equals that of a belt's End, 0.8 less 0.3, so the two meet without a change
    // of height.
    return R"({ "name": ")" + name +
           R"(", "tag": "Buckle", "layer": "Buckle", "transform": { "position": [)" + f(x) + ", 0.5, " +
           f(z) + R"(] },
      "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [0.25, 0.25, 0.25] },
                      { "type": "Buckle" } ] })";
}

/// A level of two belts, BeltA at x -1.2 and BeltB at 0.6, and the two buckles given.
inline std::string TwoBeltLevel(const std::string& buckle1, const std::string& buckle2) {
    // The parent name Ropes has to agree with BeltJson's default path. The End objects start 0.5
    // to the right of their belts, at x -0.7 and 1.1.
    return R"({ "name": "Level", "children": [
            { "name": "Ropes", "children": [ )" +
           BeltJson("BeltA", -1.2f) + "," + BeltJson("BeltB", 0.6f) + R"( ] },
            { "name": "Buckles", "children": [ )" +
           buckle1 + "," + buckle2 + R"( ] } ] })";
}

}  // namespace leveltest
