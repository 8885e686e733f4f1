/*
 * Checks what DataManager leaves on disk after real launches, with most weight on saves that are
 * damaged, incomplete or out of reach. A test prepares the files first, then builds a Launch,
 * which creates the manager over them, and calls Start to finish start-up. Results are read from
 * three sides: the manager's getters, the log through Mentions, and the files themselves through
 * OnDisk or ReadWholeFile. The tests keep two failures apart: a damaged save is copied aside and
 * replaced, while an unreadable one is held and not touched.
 */
#include "game/core/DataManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace {

// The packaged record; its vibrateOn of true is the mark that later tests look for, since
// PlayerData itself starts with false.
const char* kDefault =
    R"({"firstOpen":false,"isTutorialCompleted":false,"openCount":0,"muteSFX":false,"vibrateOn":true,)"
    R"("isRateUs":false,"version":"","level":1,"ropeIndex":0,"reelIndex":0,"buckleIndex":0,"tipIndex":0,)"
    R"("currentRandomLevel":0,"ropes":[0],"reels":[],"buckles":[],"tips":[],"premiums":[]})";

/// True when a captured log line contains `fragment`.
bool Mentions(eng::test::TestApp& t, const std::string& fragment) {
    // Callers pass a piece from the middle of a line, such as a path with its closing quote, so
    // the match may sit anywhere.
    for (const eng::LogLine& line : t->log.Lines())
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

/// One launch of the app: a fresh App over the same data and content folders.
struct Launch {
    explicit Launch(const eng::test::TempDir& data, const eng::test::TempDir& content)
        : t(eng::test::TestAppOptions{content.str()}) {
        eng::PlatformOptions po;
        po.dataDir = data.str();
        po.contentDir = content.str();
        po.environmentSettings = "";
        po.overrides = {"app.version=9.9.9"};
        // Goes in before the DataManager is created, which reads the folders from it at once.
        t->SetService(std::make_shared<eng::Platform>(po));
        dm = &t->CreateObject("DataManager").AddComponent<DataManager>();
    }
    /// Run the start-up routine to the end.
    void Start() {
        dm->Init();
        ASSERT_TRUE(t.RunUntil([&] { return dm->isDataReady; }, 5));
    }
    eng::test::TestApp t;
    // Points at a component inside t's app, so it is of no use once the Launch is gone.
    DataManager* dm = nullptr;
};

struct DataManagerTest : ::testing::Test {
    eng::test::TempDir data, content;
    // Runs before each test body; a test that needs another default writes over this file before
    // its first Launch.
    void SetUp() override { content.Write("playerData.json", kDefault); }
    std::string SavePath() const { return data.str() + "/playerData.json"; }
    PlayerData OnDisk() const {
        PlayerData d;
        auto text = eng::ReadWholeFile(SavePath());
        // On failure the test is marked failed but goes on with whatever d holds.
        EXPECT_TRUE(text && eng::FromJson(*text, d)) << "file on disk does not parse";
        return d;
    }
};

TEST_F(DataManagerTest, FirstLaunchCopiesTheDefaultAndCountsANewUser) {
    Launch l(data, content);
    EXPECT_TRUE(l.t->log.Contains("File is not Exist"));
    l.Start();
    EXPECT_TRUE(l.t->log.Contains("New User"));
    PlayerData d = OnDisk();
    EXPECT_TRUE(d.firstOpen);
    EXPECT_EQ(d.openCount, 1);
    EXPECT_EQ(d.version, "9.9.9");
    EXPECT_EQ(d.ropes, std::vector<int>{0});
    // Start-up puts the first reel in, as the default lists none.
    EXPECT_EQ(d.reels, std::vector<int>{0});
    EXPECT_TRUE(d.vibrateOn);  // from the packaged default
}

TEST_F(DataManagerTest, SecondLaunchIsAReturningUserAndNeverDuplicatesTheDefaults) {
    { Launch(data, content).Start(); }
    // The first Launch was a temporary and is already destroyed, so this one knows only what the
    // file holds.
    Launch second(data, content);
    EXPECT_TRUE(second.t->log.Contains("File Exists"));
    second.Start();
    EXPECT_TRUE(second.t->log.Contains("Returning User"));
    EXPECT_FALSE(second.t->log.Contains("New User"));
    PlayerData d = OnDisk();
    EXPECT_EQ(d.openCount, 2);
    EXPECT_EQ(d.ropes, std::vector<int>{0});
    EXPECT_EQ(d.reels, std::vector<int>{0});
}

TEST_F(DataManagerTest, FileHoldsEveryFieldInDeclarationOrder) {
    Launch l(data, content);
    l.Start();
    auto text = eng::ReadWholeFile(SavePath());
    ASSERT_TRUE(text);
    EXPECT_EQ(
        *text,
        R"({"firstOpen":true,"isTutorialCompleted":false,"openCount":1,"muteSFX":false,"vibrateOn":true,)"
        R"("isRateUs":false,"version":"9.9.9","level":1,"ropeIndex":0,"reelIndex":0,"buckleIndex":0,)"
        R"("tipIndex":0,"currentRandomLevel":0,"ropes":[0],"reels":[0],"buckles":[],"tips":[],"premiums":[]})");
}

TEST_F(DataManagerTest, DataReadyIsNeverRaisedBeforeTheRecordIsRead) {
    content.Write("playerData.json", "");  // nothing to copy: the record still has to arrive
    Launch l(data, content);
    l.dm->Init();
    int framesBeforeReady = 0;
    // The cap of 600 frames turns a start-up that never finishes into a failed check instead of a
    // hang.
    while (!l.dm->isDataReady && framesBeforeReady < 600) {
        EXPECT_TRUE(l.dm->GetIsDone() || !l.dm->isDataReady);
        l.t.Frame();
        ++framesBeforeReady;
    }
    EXPECT_TRUE(l.dm->isDataReady);
    // Readiness may not come sooner than 0.3 s of game time, less a margin for rounding.
    EXPECT_GE(l.t->time.time, 0.3 - 1e-6);
}

TEST_F(DataManagerTest, EverySetterLeavesTheChangeOnDisk) {
    Launch l(data, content);
    l.Start();
    struct Case {
        const char* what;
        std::function<void(DataManager&)> set;
        std::function<bool(const PlayerData&)> check;
    };
    const Case cases[] = {
        {"level", [](DataManager& m) { m.SetLevel(7); }, [](const PlayerData& d) { return d.level == 7; }},
        {"random", [](DataManager& m) { m.SetRandomCurrentLevel(5); },
         [](const PlayerData& d) { return d.currentRandomLevel == 5; }},
        {"rope", [](DataManager& m) { m.SetCurrentRope(3); },
         [](const PlayerData& d) { return d.ropeIndex == 3; }},
        {"reel", [](DataManager& m) { m.SetCurrentReel(2); },
         [](const PlayerData& d) { return d.reelIndex == 2; }},
        {"ropes", [](DataManager& m) { m.AddToRopesList(4); },
         [](const PlayerData& d) {
             // The 0 came with the packaged default; the setter appends 4 behind it.
             return d.ropes == std::vector<int>{0, 4};
         }},
        {"premium", [](DataManager& m) { m.AddToPremiumList(1); },
         [](const PlayerData& d) { return d.premiums == std::vector<int>{1}; }},
        {"rate", [](DataManager& m) { m.SetRateUs(); }, [](const PlayerData& d) { return d.isRateUs; }},
        {"mute", [](DataManager& m) { m.SetMuteSFX(true); }, [](const PlayerData& d) { return d.muteSFX; }},
        {"tutorial", [](DataManager& m) { m.SetTutorialComplete(true); },
         [](const PlayerData& d) { return d.isTutorialCompleted; }},
    };
    for (const Case& c : cases) {
        c.set(*l.dm);
        // Read straight after the setter, with no frame between, so a save put off to a later
        // frame would fail.
        EXPECT_TRUE(c.check(OnDisk())) << c.what;
    }
}

TEST_F(DataManagerTest, DamagedSaveIsKeptAsideAndTheDefaultIsUsed) {
    for (const char* damaged : {"{\"level\": 5, \"ropes\": [0, 1", "not json at all", ""}) {
        // A new folder for each text, so a copy kept from one round cannot pass for that of the
        // next.
        eng::test::TempDir d;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the launch looks for it.
        std::ofstream(d.str() + "/playerData.json") << damaged;
        Launch l(d, content);
        l.Start();
        EXPECT_EQ(l.dm->GetLevel(), 1) << damaged;
        // A fallback of "?" is needed because the last case expects an empty copy, which a missing
        // file must not match.
        EXPECT_EQ(eng::ReadWholeFile(d.str() + "/playerData.json.corrupt").value_or("?"), damaged);
        PlayerData onDisk;
        EXPECT_TRUE(eng::FromJson(eng::ReadWholeFile(d.str() + "/playerData.json").value_or(""), onDisk));
        EXPECT_EQ(eng::ReadWholeFile(content.str() + "/playerData.json").value_or(""), kDefault)
            << "the packaged default must stay untouched";
    }
}

// A save that parses but holds a field that does not read is damaged like one that does not
// parse: the progress in it must survive in a copy, never be read as defaults and saved over.
TEST_F(DataManagerTest, FieldThatDoesNotReadCountsAsDamage) {
    struct Case {
        const char* text;
        const char* field;  // named in the log line
    };
    // Each text is valid JSON with one bad field: a wrong type, a number too large for an int
    // (1e300), a wrong element inside a list, or a level below 1. The two low levels do fit an
    // int, so the range is checked as well as the type.
    const Case cases[] = {
        {R"({"level": "7", "openCount": 3})", "level"},
        {R"({"level": 7, "openCount": 1e300})", "openCount"},
        {R"({"level": 7, "ropes": "0,1"})", "ropes"},
        {R"({"level": 7, "ropes": [0, "1"]})", "ropes"},
        {R"({"level": 7, "version": 2})", "version"},
        {R"({"level": 7, "firstOpen": "yes"})", "firstOpen"},
        {R"({"level": 0})", "level"},
        {R"({"level": -2147483648})", "level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        eng::test::TempDir d;
        std::ofstream(d.str() + "/playerData.json") << c.text;
        Launch l(d, content);
        l.Start();
        EXPECT_EQ(eng::ReadWholeFile(d.str() + "/playerData.json.corrupt").value_or("?"), c.text);
        // For the first case the log line must contain playerData.json" is damaged (level: so the
        // field at fault can be found from the log.
        EXPECT_TRUE(Mentions(l.t, d.str() + "/playerData.json\" is damaged (" + c.field + ": "));
        // The other levels in the texts are 7, so a 1 shows that the good fields of a damaged save
        // are not used either.
        EXPECT_EQ(l.dm->GetLevel(), 1);
        EXPECT_TRUE(l.dm->GetVibrateOn()) << "play goes on from the packaged default";
        PlayerData onDisk;
        std::string problem;
        // The file written in place of the damaged one must itself pass the strict reading;
        // problem tells why if it does not.
        EXPECT_TRUE(DataManager::ParseRecord(eng::ReadWholeFile(d.str() + "/playerData.json").value_or(""),
                                             onDisk, problem))
            << problem;
    }
}

TEST_F(DataManagerTest, EveryDamagedCopyKeepsItsOwnName) {
    const std::string damaged[] = {"{\"level\": \"3\"}", "{broken", "[]"};
    for (const std::string& text : damaged) {
        // Writes over the good file that the previous launch left, so the three launches meet
        // three different damaged saves in one folder.
        std::ofstream(SavePath()) << text;
        Launch(data, content).Start();
    }
    // The first copy has no number and the second gets 2. A missing file gives an empty optional,
    // which equals no string, so no fallback is needed.
    EXPECT_EQ(eng::ReadWholeFile(SavePath() + ".corrupt"), damaged[0]);
    EXPECT_EQ(eng::ReadWholeFile(SavePath() + ".corrupt.2"), damaged[1]);
    EXPECT_EQ(eng::ReadWholeFile(SavePath() + ".corrupt.3"), damaged[2]);
    // Three damaged saves give exactly three copies; a launch must not make a second one.
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".corrupt.4"));
}

TEST_F(DataManagerTest, KeysMissingFromTheSaveTakeThePackagedDefault) {
    // The values for tipIndex and premiums differ from those of PlayerData, so finding them proves
    // they came from this file and not from the struct.
    content.Write("playerData.json", R"({"level": 1, "vibrateOn": true, "tipIndex": 2, "premiums": [4]})");
    std::ofstream(SavePath()) << R"({"firstOpen": true, "level": 12, "ropes": [0, 3]})";
    Launch l(data, content);
    l.Start();
    // Both files name a level, 12 in the save and 1 in the default, and the save wins.
    EXPECT_EQ(l.dm->GetLevel(), 12);
    EXPECT_TRUE(l.dm->GetVibrateOn());
    EXPECT_EQ(l.dm->playerData.tipIndex, 2);
    EXPECT_EQ(l.dm->playerData.premiums, std::vector<int>{4});
    EXPECT_EQ(l.dm->playerData.ropes, (std::vector<int>{0, 3}));
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".corrupt"));
    // The save had no vibrateOn, so the filled-in value was also written back.
    EXPECT_TRUE(OnDisk().vibrateOn);
}

// Not damaged, only out of reach: the file must stay exactly as it is, nothing may be written
// over it or beside it, and the run plays on from memory (the read errors: UnreadableFiles).
TEST_F(DataManagerTest, SaveThatCannotBeReadIsLeftUntouchedAndPlayGoesOnInMemory) {
    namespace fs = std::filesystem;
    // Each case brings a name, a make function that sets up the unreadable path, and said, the
    // text the log must give as the reason.
    const std::vector<eng::test::UnreadableFile> cases = eng::test::UnreadableFiles(R"({"level": 9})");
    for (const eng::test::UnreadableFile& c : cases) {
        SCOPED_TRACE(c.name);
        eng::test::TempDir d;
        const std::string save = d.str() + "/playerData.json";
        c.make(save);
        // Lists the names that begin with playerData, so a .corrupt copy beside the save would
        // show up as a difference.
        auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(d.path()))
                if (e.path().filename().string().starts_with("playerData"))
                    names.push_back(e.path().filename().string());
            return names;
        };
        const std::vector<std::string> before = listing();
        {
            // The launch lives in its own block, so the folder is compared after shutdown and a
            // late write would be caught too.
            Launch l(d, content);
            l.Start();
            EXPECT_TRUE(l.dm->IsSaveHeld());
            EXPECT_TRUE(Mentions(l.t, save + "\" " + c.said));
            EXPECT_TRUE(Mentions(l.t, "left as it is"));
            // A read failure must not be reported as damage, since the content may be intact.
            EXPECT_FALSE(Mentions(l.t, "does not parse"));
            EXPECT_FALSE(Mentions(l.t, "damaged"));
            l.dm->SetLevel(5);  // played on: kept in memory, never written over the file
            EXPECT_EQ(l.dm->GetLevel(), 5);
        }
        EXPECT_EQ(listing(), before);
        if (std::string(c.name) == "folder") {
            // The folder stands where the save should be; nothing may have been put inside it.
            EXPECT_TRUE(fs::is_empty(save));
        } else if (std::string(c.name) == "read error") {
            // Replacing the path with a new file would have turned the link into a regular file.
            EXPECT_TRUE(fs::is_symlink(save));
        }
    }
}

TEST_F(DataManagerTest, SaveReadableAgainIsUsedAtTheNextLaunch) {
    // A folder under the save's name makes the first launch unable to read it.
    std::filesystem::create_directory(SavePath());
    { Launch(data, content).Start(); }
    // Works only on an empty folder, so it throws if the held launch put anything inside.
    std::filesystem::remove(SavePath());
    std::ofstream(SavePath()) << R"({"firstOpen": true, "level": 9})";
    Launch again(data, content);
    again.Start();
    // The hold lasts for one launch; the next looks at the file afresh.
    EXPECT_FALSE(again.dm->IsSaveHeld());
    EXPECT_EQ(again.dm->GetLevel(), 9);
    EXPECT_EQ(OnDisk().level, 9);
}

TEST_F(DataManagerTest, CountersStayAtTheIntLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // Both numbers are the largest int, so the count of this launch has no room to go up.
    std::ofstream(SavePath()) << R"({"firstOpen": true, "openCount": 2147483647, "level": 2147483647})";
    Launch l(data, content);
    l.Start();
    EXPECT_EQ(l.dm->GetOpenCount(), kMax);
    EXPECT_EQ(OnDisk().openCount, kMax);
    // Adding 1 to the largest int is undefined behaviour, so the step must stop there; from one
    // below, the normal step still reaches the limit.
    EXPECT_EQ(DataManager::NextLevel(kMax), kMax);
    EXPECT_EQ(DataManager::NextLevel(kMax - 1), kMax);
}

TEST_F(DataManagerTest, UnreadableDefaultStartsFromAFreshRecord) {
    // No save exists either, so neither file can supply a value.
    content.Write("playerData.json", "{broken");
    Launch l(data, content);
    l.Start();
    PlayerData d = OnDisk();
    EXPECT_EQ(d.level, 1);
    EXPECT_EQ(d.currentRandomLevel, 0);
    EXPECT_TRUE(d.firstOpen);  // this very launch was counted
}

TEST_F(DataManagerTest, KillDuringRepeatedSavesNeverLeavesAnUnreadableFile) {
    { Launch(data, content).Start(); }
    for (int round = 0; round < 8; ++round) {
        pid_t child = fork();
        // A failed fork gives -1, and passing that to kill would reach far more than one process.
        ASSERT_GE(child, 0);
        if (child == 0) {
            Launch l(data, content);
            // Saves 100, 101, 102 and so on without end; the parent's SIGKILL is the only way out,
            // and it leaves no chance to clean up.
            for (int i = 0;; ++i) l.dm->SetLevel(100 + i);
        }
        // Round 0 waits 2000 microseconds and round 7 waits 12500, spreading the moment of the
        // kill.
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        // Reaps the child, so that its last write is over before the check below.
        waitpid(child, &status, 0);
        PlayerData d = OnDisk();
        // Either the old level or one from the loop is fine; what counts is that the file parses
        // as a whole.
        EXPECT_GE(d.level, 1);
    }
}

}  // namespace
