#pragma once
// Player: the one helper scenario tests play the game through, as a person would. Taps and drags
// go through the input script the game replays (--script), so they reach buttons through the UI
// raycast and belts through the camera ray; waits run the App's frames until an object shows, a
// log line appears or a state holds. A missed target, a failed step or a wait that runs out is a
// test failure that names what was missing; the calls also return whether they succeeded.
//
//   app::test::Player p(t);
//   p.Tap("TavoCore/GDPRPanel/Panel/OkButton");
//   p.Drag("Level01/Ropes/Belt1/End", "Level01/Buckles/Buckle1");
//   ASSERT_TRUE(p.WaitFor("Canvas/InGamePanel/GoButton", true));

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Json.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/testkit/TestKit.h"

namespace app::test {

struct PlayerOptions {
    /// Frames run after each tap or drag (a panel switched by the press settles).
    int framesAfter = 0;
    /// Real seconds run after each tap or drag (a pressed button's pop ends), after the frames.
    double secondsAfter = 0;
    /// Real seconds a tap or drag may take before it counts as failed.
    double stepTimeout = 3;
};

class Player {
public:
    explicit Player(eng::test::TestApp& t, PlayerOptions options = {}) : t_(t), options_(options) {}

    /// Tap the object at `path` (a UI element's centre, or the object's screen position through
    /// the main camera). Something must lie under that point, or the tap would go nowhere.
    bool Tap(const std::string& path) {
        eng::SceneObject* obj = t_->Find(path);
        if (!obj) return Fail("tap: no object at " + path);
        eng::Input* in = input();
        if (!in) return false;
        std::optional<eng::Vec2> at = in->ScreenPointOf(*obj);
        if (!at) return Fail("tap: " + path + " is not on screen");
        if (!in->RaycastAll(*at)) return Fail("tap: nothing under " + path);
        return Play(eng::Json::array({eng::Json{{"tap", path}}}), "tap " + path);
    }
    /// Tap a screen point (pixels, origin bottom-left).
    bool Tap(eng::Vec2 point) {
        return Play(eng::Json::array({eng::Json{{"tap", {point.x, point.y}}}}),
                    "tap at " + std::to_string(point.x) + ", " + std::to_string(point.y));
    }
    /// Press on `from`, move to `to` over `seconds` of real time, release on `to`.
    bool Drag(const std::string& from, const std::string& to, double seconds = 0.3) {
        return Play(
            eng::Json::array({eng::Json{{"drag", {{"from", from}, {"to", to}, {"seconds", seconds}}}}}),
            "drag " + from + " to " + to);
    }
    /// Play input-script steps (docs/automation.md) to their end, within `timeout` real seconds
    /// (default: the step timeout), then settle as after a tap.
    bool Play(const eng::Json& steps, const std::string& what = "script",
              std::optional<double> timeout = {}) {
        eng::Input* in = input();
        if (!in) return false;
        if (!in->LoadScript(eng::Json{{"steps", steps}}.dump()))
            return Fail(what + ": the script does not load");
        if (!t_.RunUntil([in] { return !in->scriptRunning(); }, timeout.value_or(options_.stepTimeout)))
            return Fail(what + ": still running after " +
                        std::to_string(timeout.value_or(options_.stepTimeout)) + " s");
        if (in->scriptFailed()) return Fail(what + ": the step failed");
        t_.Frames(options_.framesAfter);
        if (options_.secondsAfter > 0) t_.RunSeconds(options_.secondsAfter);
        return true;
    }
    /// A key pressed this frame ("W" wins the level, "Q" loses it), then one frame.
    void Key(const std::string& key) {
        if (eng::Input* in = input()) in->PressKey(key);
        t_.Frame();
    }

    /// Run until `path` exists (and, when `active` is given, is active in the hierarchy or not).
    bool WaitFor(const std::string& path, std::optional<bool> active = {}, double seconds = 10) {
        bool ok = t_.RunUntil(
            [&] {
                eng::SceneObject* o = t_->Find(path);
                return o && (!active || o->activeInHierarchy() == *active);
            },
            seconds);
        return ok || Fail("waited " + std::to_string(seconds) + " s for " + path +
                          (active ? (*active ? " to show" : " to hide") : std::string()));
    }
    /// Run until the App's log holds `line` (captured lines, exact).
    bool WaitForLog(const std::string& line, double seconds = 10) {
        return t_.RunUntil([&] { return t_->log.Contains(line); }, seconds) ||
               Fail("waited " + std::to_string(seconds) + " s for the log line \"" + line + "\"");
    }
    /// Run until `state` holds, at most `seconds` of real time; false (no failure) when it never
    /// does, for the test to assert with its own words.
    bool RunUntil(const std::function<bool()>& state, double seconds = 10) {
        return t_.RunUntil(state, seconds);
    }

    /// Start the stopwatch at the current game time (scaled: it stands still while ads freeze time).
    void StartClock() { clockStart_ = t_->time.time; }
    /// Run frames until `seconds` of game time have passed since StartClock.
    void RunToClock(double seconds) {
        while (t_->time.time - clockStart_ < seconds - 1e-9) t_.Frame();
    }

private:
    eng::Input* input() {
        eng::Input* in = t_->GetSystem<eng::Input>();
        if (!in) Fail("the App has no input system (install the engine first)");
        return in;
    }
    static bool Fail(const std::string& why) {
        ADD_FAILURE() << why;
        return false;
    }

    eng::test::TestApp& t_;
    PlayerOptions options_;
    double clockStart_ = 0;
};

}  // namespace app::test
