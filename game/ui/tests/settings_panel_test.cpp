// The settings panel over a level, driven by taps through the UI raycast: it opens only in play
// and holds the level while open; its switches save at once (sound in the player record, music
// in the preferences) and apply at once; both survive a restart; the privacy link opens only
// when it is http(s).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/testkit/Player.h"
#include "engine/audio/Audio.h"
#include "engine/core/Json.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameSounds.h"
#include "game/core/MenuManager.h"
#include "game/levels/tests/PlayWorld.h"
#include "game/ui/SettingsPanel.h"

namespace {

/// The level-play scene over a data folder that outlives it, so a second world is a restart.
struct World {
    eng::test::TestApp t;
    // A pressed button pops and takes no press until the pop is over, as a player sees.
    app::test::Player player{t, {.secondsAfter = 0.3}};
    // Collects each address the game asks the device to open, in order, so a test can count them.
    std::vector<std::string> opened;

    // Builds the scene over the given folder. The platform service, with its overrides, is set
    // before the engine is installed, and the URL recorder is attached after that.
    explicit World(const eng::test::TempDir& data, std::vector<std::string> overrides = {}) {
        t->log.SetEcho(std::getenv("STRAPGO_ECHO") != nullptr);
        overrides.push_back("platform.openUrl=log");  // never a real browser from a test
        t->SetService(std::make_shared<eng::Platform>(app::test::TestPlatform(data, std::move(overrides))));
        app::EngineSetup setup;
        setup.network = false;
        app::InstallEngine(t.app(), setup);
        // The recorder keeps a pointer to this World, so the object must stay at the same address
        // for as long as the app lives. The fixture meets this by holding it in a unique_ptr.
        eng::Platform::Of(t.app()).device.SetUrlRecorder(
            [this](const std::string& u) { opened.push_back(u); });
        auto scene = eng::ParseJson(*t->ReadContent("levels/play_scene.json"));
        // Creates each object of the scene file at the top level, with no parent.
        for (const eng::Json& o : (*scene)["objects"]) t->InstantiateJson(o, nullptr, "play scene");
    }
    /// The level is loaded and has started (its start puts the game in play).
    bool Ready() {
        // Polls until there is a manager with a current level and the player data has loaded. The
        // manager is tested for null first because it may not exist in the earliest frames.
        bool loaded = t.RunUntil(
            [] {
                auto* gm = GameManager::Instance();
                return gm && gm->currentLevel && DataManager::Instance()->isDataReady;
            },
            5);
        // Having a current level does not yet mean it has started. These extra frames let its
        // start run, and without them the state could be read before it turns to play.
        t.Frames(3);
        return loaded && GameManager::Instance()->gameState == GameState::play;
    }
    SettingsPanel* Panel() { return MenuManager::Instance()->GetPanel<SettingsPanel>(); }
    // Dereferences the lookup without a check, so it may only be used on a world whose engine has
    // audio.
    eng::Audio& Mixer() { return *eng::Audio::TryOf(t.app()); }
    bool Shown() {
        eng::SceneObject* o = t->Find("Canvas/SettingsPanel");
        return o && o->activeInHierarchy();
    }
    GameState State() { return GameManager::Instance()->gameState; }
};

const char* kGear = "Canvas/InGamePanel/SettingsButton";
// Ends in a slash so that a control's name can be appended. Callers wrap it in std::string because
// two C strings cannot be joined with +.
const char* kCard = "Canvas/SettingsPanel/Card/";

// Gives each test a started world with the panel closed. The folder is declared before the world,
// so it is destroyed last, and a test can drop the world and open another over the same files.
struct Settings : ::testing::Test {
    eng::test::TempDir data;
    std::unique_ptr<World> w;
    void SetUp() override {
        w = std::make_unique<World>(data);
        ASSERT_TRUE(w->Ready());
        ASSERT_NE(w->Panel(), nullptr);
        ASSERT_FALSE(w->Shown()) << "closed until asked for";
    }
    // Reads the file again on every call, so the tests see what has really been saved and not what
    // the game holds in memory. A missing or unreadable file gives an empty Json.
    eng::Json OnDisk(const std::string& file) {
        std::ifstream in(data.str() + "/" + file);
        return eng::ParseJson(std::string(std::istreambuf_iterator<char>(in), {})).value_or(eng::Json());
    }
};

TEST_F(Settings, TheGearOpensItOverThePlayedLevelAndPausesIt) {
    w->player.Tap(kGear);
    EXPECT_TRUE(w->Shown());
    EXPECT_EQ(w->State(), GameState::pause) << "belts take no input while it is open";
    // The header is part of the card but not a control. Together with the tap at the corner
    // further down, it shows that only the area outside the card closes the panel.
    w->player.Tap(std::string(kCard) + "Header");
    EXPECT_TRUE(w->Shown()) << "a tap on the card itself keeps it open";
    w->player.Tap(std::string(kCard) + "CloseButton");
    EXPECT_FALSE(w->Shown());
    EXPECT_EQ(w->State(), GameState::play);

    w->player.Tap(kGear);
    ASSERT_TRUE(w->Shown());
    w->player.Tap(eng::Vec2{12, 12});  // the dim area, outside the card
    EXPECT_FALSE(w->Shown()) << "a tap outside closes it";
    EXPECT_EQ(w->State(), GameState::play);
}

TEST_F(Settings, ItDoesNotOpenOutsidePlay) {
    for (GameState s : {GameState::countdown, GameState::pause}) {
        // Sets the state by hand. Opening would change it to pause and closing would change it to
        // play, so a tap that got through could cut a countdown short.
        GameManager::Instance()->gameState = s;
        w->player.Tap(kGear);
        EXPECT_FALSE(w->Shown()) << static_cast<int>(s);
        EXPECT_EQ(w->State(), s) << "and leaves the state alone";
    }
}

TEST_F(Settings, EachSwitchIsSavedAndAppliedAtOnce) {
    w->player.Tap(kGear);
    // Taken after the panel opens and before any switch is touched, so the music tap is the only
    // thing that could change the record before the comparison.
    const std::string before = OnDisk("playerData.json").dump();

    w->player.Tap(std::string(kCard) + "MusicRow");
    EXPECT_TRUE(w->Mixer().musicMuted());
    // The fallback of -1 differs from the expected 0, so a key that was never written fails the
    // check.
    EXPECT_EQ(OnDisk("prefs.json").value(GameSounds::kMusicPref, -1), 0) << "music lives in the preferences";
    EXPECT_EQ(OnDisk("playerData.json").dump(), before) << "the player record's layout is fixed";
    EXPECT_FALSE(w->Panel()->musicSwitch->isOn);

    w->player.Tap(std::string(kCard) + "SoundRow");
    EXPECT_TRUE(w->Mixer().effectsMuted());
    // The fallback is the opposite of the expected value here and in the checks below. A missing
    // key therefore cannot pass as a saved one.
    EXPECT_TRUE(OnDisk("playerData.json").value("muteSFX", false));
    EXPECT_FALSE(w->Panel()->soundSwitch->isOn);

    w->player.Tap(std::string(kCard) + "VibrationRow");
    EXPECT_FALSE(OnDisk("playerData.json").value("vibrateOn", true));
    EXPECT_FALSE(w->Panel()->vibrationSwitch->isOn);

    // Cleared once the sound is already off, so the count covers the tap on the close button and
    // nothing earlier.
    w->Mixer().capture().Clear();
    w->player.Tap(std::string(kCard) + "CloseButton");
    EXPECT_EQ(w->Mixer().capture().Effects(), 0) << "not even the button's pop with the sound off";

    // Opens the panel a second time and taps the same row, which proves that the switch goes both
    // ways and that turning the sound back on is saved too.
    w->player.Tap(kGear);
    w->player.Tap(std::string(kCard) + "SoundRow");
    EXPECT_FALSE(w->Mixer().effectsMuted());
    EXPECT_FALSE(OnDisk("playerData.json").value("muteSFX", true));
}

TEST_F(Settings, SoundAndMusicOffSurviveARestart) {
    w->player.Tap(kGear);
    w->player.Tap(std::string(kCard) + "SoundRow");
    w->player.Tap(std::string(kCard) + "MusicRow");
    // The first world must be gone before the second is built, since GameManager, DataManager and
    // MenuManager are reached through static Instance calls. The folder belongs to the fixture and
    // remains.
    w.reset();

    World again(data);
    ASSERT_TRUE(again.Ready());
    // Checks the stored value and the mixer separately. The record could load correctly without
    // the mute being applied at startup.
    EXPECT_TRUE(DataManager::Instance()->GetMuteSFX());
    EXPECT_TRUE(again.Mixer().effectsMuted());
    EXPECT_TRUE(again.Mixer().musicMuted());
    again.player.Tap(kGear);
    EXPECT_FALSE(again.Panel()->soundSwitch->isOn);
    EXPECT_FALSE(again.Panel()->musicSwitch->isOn);
    // Vibration was not touched, so it must still be on. This catches a restart that simply brings
    // every switch back as off.
    EXPECT_TRUE(again.Panel()->vibrationSwitch->isOn);
}

TEST_F(Settings, ShowsTheVersion) {
    w->player.Tap(kGear);
    const std::string version = eng::Platform::Of(w->t.app()).device.AppVersion();
    EXPECT_EQ(w->Panel()->versionText->text, std::string("v").append(version));
    // Needed beside the comparison above, because an empty version would make both sides "v" and
    // still match.
    EXPECT_FALSE(version.empty());
}

// Does not use the Settings fixture, because the link has to be given as an override when the
// world is constructed, and the fixture builds its own world without one.
TEST(SettingsPrivacy, TheLinkOpensOnlyWhenItIsHttpOrHttps) {
    struct Case {
        std::string url;
        bool opens;
    };
    for (const Case& c :
         {Case{"https://tavogames.example/privacy", true}, Case{"http://127.0.0.1:8765/p", true},
          Case{"ftp://tavogames.example/privacy", false}, Case{"javascript:alert(1)", false},
          Case{"file:///etc/passwd", false}, Case{"", false}}) {
        SCOPED_TRACE(c.url);
        eng::test::TempDir data;
        World w(data, {"hosts.privacyPolicy=" + c.url});
        ASSERT_TRUE(w.Ready());
        w.player.Tap(kGear);
        w.player.Tap(std::string(kCard) + "PrivacyButton");
        // Compares the number of recorded openings, so an accepted link must open exactly once and
        // a refused one not at all.
        EXPECT_EQ(w.opened.size(), c.opens ? 1u : 0u);
        if (!c.opens) {
            // A refusal must also be logged with the link in quotes. For the empty link, the
            // message contains a bare pair of quotes.
            EXPECT_TRUE(w.t->log.Contains("SettingsPanel: the privacy policy link \"" + c.url +
                                          "\" is not an http(s) URL; not opened"));
        }
        EXPECT_TRUE(w.Shown()) << "the panel stays for the player's return";
    }
}

}  // namespace
