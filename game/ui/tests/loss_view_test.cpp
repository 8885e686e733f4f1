// A lost level as the player sees it, played in the game scene through the real pointer with one
// of each level's listed mistakes: the camera frames what the crash detector marked in the upper
// half of the screen, the loss card sits below it and says why in words, and Retry and Skip keep
// to the lower third, with or without a banner under the canvas.
#include <gtest/gtest.h>

#include <string>

#include "app/Engine.h"
#include "app/testkit/MapSwitch.h"
#include "app/testkit/WindowedGame.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/testkit/TestKit.h"
#include "engine/ui/Canvas.h"
#include "game/bot/LevelBot.h"
#include "game/core/GameManager.h"
#include "game/levels/ThrownMarker.h"
#include "game/ui/LossCard.h"

namespace {

// Drives one level in a full engine with its own data folder. The folder is declared before the
// app, so it is destroyed after it and the files outlast the engine that uses them. Lose does the
// whole losing run, and Play sends any further pointer or key steps.
struct LostLevel {
    eng::test::TempDir data;
    eng::test::TestApp t;
    eng::Input* input = nullptr;
    std::string root;

    explicit LostLevel(int level) {
        // Starts from the shipped player record and changes only the level. If that record does
        // not parse, an empty object takes its place. The file is written before the platform and
        // the engine are set up over the folder.
        eng::Json pd = eng::ParseJson(*t->ReadContent("playerData.json")).value_or(eng::Json::object());
        pd["level"] = level;
        data.Write("playerData.json", pd.dump());
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data)));
        app::EngineSetup setup;
        setup.network = false;
        input = app::InstallEngine(t.app(), setup).input;
        app::test::SwitchLevelMapOff(t.app());
        char name[16];
        // Pads to two digits to match the scene's root names, so level 5 gives "Level05".
        std::snprintf(name, sizeof name, "Level%02d", level);
        root = name;
    }
    // A missing object counts as hidden, which lets RunUntil poll a path before the scene has
    // created it.
    bool Shown(const std::string& path) {
        eng::SceneObject* o = t->Find(path);
        return o && o->activeInHierarchy();
    }
    // Takes bare comma-separated steps and adds the surrounding JSON itself. It returns false if
    // the script does not load, is still running at the time limit, or has a step that fails.
    bool Play(const std::string& steps) {
        if (!input->LoadScript(R"({"steps": [)" + steps + "]}")) return false;
        return t.RunUntil([&] { return !input->scriptRunning(); }, 15) && !input->scriptFailed();
    }
    /// Start the level, make `mistake` and drive until the loss panel shows Retry.
    bool Lose(const std::string& mistake) {
        if (!t->LoadSceneNow(1)) return false;
        // Waits for the first belt's end to be active, then gives the level another half second
        // before any drag begins.
        if (!t.RunUntil([&] { return Shown(root + "/Ropes/Belt1/End"); }, 5)) return false;
        t.RunSeconds(0.5);
        std::string steps;
        // Turns the bot's listed mistake into drags. On root "Level05", a pair of
        // "Ropes/Belt1/End" and "Buckles/Buckle1" becomes a 0.35 second drag between
        // "Level05/Ropes/Belt1/End" and "Level05/Buckles/Buckle1", then a 0.3 second wait. Each
        // piece ends in a comma so that the next one, or the final tap on Go, can simply be
        // appended.
        for (const bot::LevelSolution& s : bot::LoadSolutions(t.app())) {
            if (s.root != root) continue;
            for (const bot::LevelMistake& m : s.mistakes) {
                if (m.name != mistake) continue;
                for (const auto& [end, buckle] : m.pairs)
                    steps += R"({"drag": {"from": ")" + root + "/" + end + R"(", "to": ")" + root + "/" +
                             buckle + R"(", "seconds": 0.35}}, {"wait": 0.3}, )";
            }
        }
        // Stops when the level does not list the mistake. Otherwise a misspelled name would press
        // Go with no belt dragged, and the run would test something else.
        if (steps.empty()) return false;
        if (!Play(steps + R"({"tap": "Canvas/InGamePanel/GoButton"})")) return false;
        GameManager* gm = GameManager::Instance();
        // The game also pauses after a won drive, so this only says that the drive is over. Retry
        // appearing on the end panel is what shows it was lost.
        if (!t.RunUntil([&] { return gm->gameState == GameState::pause; }, 15)) return false;
        return t.RunUntil([&] { return Shown("Canvas/EndGamePanel/RetryButton"); }, 4);
    }
    // Gives the rectangle in pixels of the current screen, with y growing upwards. A missing
    // object gives an all-zero rectangle.
    eng::Rect RectOf(const std::string& path) {
        const eng::Screen& s = t->Service<eng::Screen>();
        eng::SceneObject* o = t->Find(path);
        return o ? eng::UiRectOf(o->transform(), s.width, s.height) : eng::Rect{};
    }
};

TEST(LossView, TheMarkedObjectIsFramedAboveTheCardAndTheButtonsKeepToTheLowerThird) {
    struct Case {
        int level;
        const char* mistake;
        const char* kind;  // what flew out
        std::string reason;
    } cases[] = {
        {5, "Loose2", "a rider", "没系安全带!"},
        {6, "Loose2", "a suitcase", "货物飞出去了!"},
        {2, "Loose1", "a crate off the truck", "货物飞出去了!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + ", " + c.kind);
        // Each case gets a fresh engine and data folder, so no marker or panel state carries over
        // from the level before.
        LostLevel w(c.level);
        ASSERT_TRUE(w.Lose(c.mistake));
        const ThrownMarker* marker = w.t->FindFirstObjectOfType<ThrownMarker>();
        ASSERT_TRUE(marker);
        auto* reason = w.t->Find("Canvas/EndGamePanel/Card/LoseDecor/Reason")->GetComponent<eng::Text>();
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->text, c.reason);
        EXPECT_TRUE(w.Shown("Canvas/EndGamePanel/Card/LoseDecor/Reason"));

        const eng::Screen& screen = w.t->Service<eng::Screen>();
        const float height = static_cast<float>(screen.height);
        eng::Camera* cam = eng::Camera::main(w.t.app());
        ASSERT_TRUE(cam);
        // Projects the marked object to screen pixels. The depth in z is checked first, because x
        // and y only mean something for a point in front of the camera.
        eng::Vec3 seen = cam->WorldToScreenPoint(marker->transform().position());
        EXPECT_GT(seen.z, 0) << "in front of the camera";
        EXPECT_GE(seen.x, 0);
        EXPECT_LE(seen.x, static_cast<float>(screen.width));
        // The allowed band runs from half to 95 percent of the height. On a screen 1920 pixels
        // high that is y from 960 to 1824.
        EXPECT_GT(seen.y, 0.5f * height) << "framed in the upper half";
        EXPECT_LT(seen.y, 0.95f * height);

        eng::UiHub& hub = eng::UiHub::Of(w.t.app());
        // The marker's position was read once above, so both banner heights are measured against
        // the same point.
        for (float banner : {0.0f, 160.0f}) {
            SCOPED_TRACE("banner " + std::to_string(banner));
            hub.SetBottomInset("test banner", [banner](int, int) { return banner; });
            eng::Rect card = w.RectOf("Canvas/EndGamePanel/Card"),
                      ribbon = w.RectOf("Canvas/EndGamePanel/Card/LoseDecor/Ribbon"),
                      retry = w.RectOf("Canvas/EndGamePanel/RetryButton"),
                      skip = w.RectOf("Canvas/EndGamePanel/SkipLevelButton");
            // The ring around the object reaches about a tenth of the screen below its centre.
            EXPECT_LT(ribbon.y + ribbon.height, seen.y - 0.06f * height)
                << "the card stays below what flew out";
            // The ribbon's top edge is higher than the card's, so the clearance measured from the
            // ribbon holds for the card as well.
            EXPECT_LT(card.y + card.height, ribbon.y + ribbon.height);
            // The buttons have to fit between the banner and a third of the height. At 1920 pixels
            // with a 160 pixel banner, that leaves y from 160 to 640.
            for (const eng::Rect& b : {retry, skip}) {
                EXPECT_LE(b.y + b.height, height / 3) << "in the lower third";
                EXPECT_GE(b.y, banner) << "above the banner";
                EXPECT_LE(b.y + b.height, card.y) << "below the card";
            }
        }
        hub.ClearBottomInset("test banner");
    }
}

TEST(LossView, AWinPutsTheCardBackWhereItWasAuthored) {
    LostLevel w(5);
    ASSERT_TRUE(w.Lose("Loose2"));
    // Has to be read before Retry, because the win uses the same card object and moves it.
    const eng::Rect lost = w.RectOf("Canvas/EndGamePanel/Card");
    auto* card = w.t->Find("Canvas/EndGamePanel/Card");
    auto* loss = w.t->Find("Canvas/EndGamePanel/Card/LoseDecor")->GetComponent<LossCard>();
    ASSERT_TRUE(card && loss);
    // Retries the level and then presses W, which ends it as a win, so the same end panel goes
    // from its lost layout to its won one.
    ASSERT_TRUE(
        w.Play(R"({"tap": "Canvas/EndGamePanel/RetryButton"}, {"wait": 0.6}, {"key": "W"}, {"wait": 0.3})"));
    ASSERT_TRUE(w.Shown("Canvas/EndGamePanel/Card/WinDecor"));
    EXPECT_FALSE(w.Shown("Canvas/EndGamePanel/Card/LoseDecor"));
    const eng::Rect won = w.RectOf("Canvas/EndGamePanel/Card");
    // Since y grows upwards, a larger y is a higher card. The margin of 100 pixels rules out a
    // shift too small to notice.
    EXPECT_GT(won.y, lost.y + 100) << "the win card stands higher, above Next and the gift box";
    EXPECT_GT(won.height, lost.height);
    // Nothing marked (a loss ordered by hand): no reason is made up.
    EXPECT_EQ(loss->ReasonFor(nullptr), "");
}

}  // namespace
