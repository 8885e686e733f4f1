#pragma once
// The whole level loop in a test: content/levels/play_scene.json (managers, the in-game and
// end-of-level panels) over the real content, a fresh data folder whose saved level is chosen by
// the test, and the engine as the player runs it. Deterministic: fixed frame time, seeded random.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Engine.h"
#include "app/testkit/WindowedGame.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/core/App.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"
#include "game/bot/LevelBot.h"

namespace leveltest {

struct PlayWorld {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;

    /// With `sounds`, the mixer takes the sounds an earlier world decoded into it.
    explicit PlayWorld(int savedLevel, int ownedSkins = 1,
                       std::shared_ptr<eng::SoundLibrary> sounds = nullptr) {
        t->log.SetEcho(std::getenv("STRAPGO_ECHO") != nullptr);
        eng::Json pd = eng::ParseJson(*t->ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = savedLevel;
        pd["ropes"] = eng::Json::array();
        pd["reels"] = eng::Json::array();
        for (int i = 0; i < ownedSkins; ++i) pd["ropes"].push_back(i), pd["reels"].push_back(i);
        data.Write("playerData.json", pd.dump());
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        if (sounds) t->SetService(std::move(sounds));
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

/// The authored level list, content/resources/LevelList.json: level n plays its entry n-1. Empty
/// when the file cannot be read.
inline std::vector<std::string> AuthoredLevelFiles() {
    std::vector<std::string> files;
    auto text = eng::ReadWholeFile(eng::test::SourceDir() + "/content/resources/LevelList.json");
    auto list = text ? eng::ParseJson(*text) : std::nullopt;
    if (list && list->is_object() && (*list)["all"].is_array())
        for (const eng::Json& f : (*list)["all"])
            if (f.is_string()) files.push_back(f.get<std::string>());
    return files;
}

/// The level numbers of every authored level, 1 to the list's length, for tests that cover each
/// (so a level is tested the day it is listed). Without a readable list it holds only 0, which
/// no level test accepts: the fault shows as a failure, not as a suite of no tests.
inline std::vector<int> AuthoredLevels() {
    std::vector<int> levels(AuthoredLevelFiles().size());
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<int>(i) + 1;
    if (levels.empty()) levels.push_back(0);
    return levels;
}

/// The file level `level` plays ("levels/level_01.json"), the name the solutions file lists it
/// under; "" for a number outside the list.
inline std::string LevelFile(int level) {
    std::vector<std::string> files = AuthoredLevelFiles();
    return level >= 1 && level <= static_cast<int>(files.size()) ? files[level - 1] : std::string();
}

/// The level's entry in the solutions file, if it has one.
inline std::optional<bot::LevelSolution> SolutionOf(int level) {
    eng::test::TestApp t;
    for (bot::LevelSolution& s : bot::LoadSolutions(t.app()))
        if (s.file == LevelFile(level)) return std::move(s);
    return std::nullopt;
}

struct BotRun {
    bool finished = false;
    bool won = false;
    std::string root;      ///< the level object the bot reported on
    std::string gameOver;  ///< the first detector's log line, empty when none was reached
};

/// One attempt at `level` by the bot through the real pointer path, at `frameTime` per frame. With
/// `pairs` the bot drags exactly those instead of the level's listed solution; with `sounds`, the
/// sounds are decoded once for every attempt that shares it.
inline BotRun PlayWithBot(int level, bot::BotPlan plan,
                          const std::optional<std::vector<std::pair<std::string, std::string>>>& pairs = {},
                          double frameTime = 1.0 / 60, std::shared_ptr<eng::SoundLibrary> sounds = nullptr) {
    PlayWorld w(level, 1, std::move(sounds));
    w.t.dt = frameTime;
    w.t->log.SetCapture(true);
    std::vector<bot::LevelSolution> solutions = bot::LoadSolutions(w.t.app());
    if (pairs) {
        auto it = std::find_if(solutions.begin(), solutions.end(),
                               [&](auto& s) { return s.file == LevelFile(level); });
        if (it == solutions.end()) return {};
        it->pairs = *pairs;
    }
    auto& b = w.t->AddSystem(
        std::make_unique<bot::LevelBot>(w.t.app(), bot::LoadBotConfig(w.t.app()), std::move(solutions)));
    b.plan = plan;
    b.levelsToPlay = 1;
    b.continueAfterResult = false;
    BotRun r;
    r.finished = w.t.RunUntil([&] { return b.done(); }, 40);
    if (r.finished) {
        r.won = b.results()[0].won;
        r.root = b.results()[0].root;
    }
    for (const eng::LogLine& l : w.t->log.Lines())
        if (l.text.rfind("GameOver: ", 0) == 0 && r.gameOver.empty()) r.gameOver = l.text;
    return r;
}

}  // namespace leveltest
