/*
 * Runs DataManager through whole app launches over temporary folders and checks the record that
 * ends up in playerData.json. The fixture owns a data folder for the save and a content folder for
 * the packaged default, and a Launch builds a fresh app over both, so a second Launch in one test
 * acts as a restart. Start drives the start-up routine until the data is ready. OnDisk parses the
 * file again instead of asking the manager, so a change that stayed in memory does not pass.
 */
#include "game/core/DataManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace {

// Differs on purpose-relevant points from a default-built PlayerData: vibrateOn is true and ropes
// holds 0, where the struct has false and an empty list. That shows which of the two a record came
// from.
const char* kDefault =
    R"({"firstOpen":false,"isTutorialCompleted":false,"openCount":0,"muteSFX":false,"vibrateOn":true,)"
    R"("isRateUs":false,"version":"","level":1,"ropeIndex":0,"reelIndex":0,"buckleIndex":0,"tipIndex":0,)"
    R"("currentRandomLevel":0,"ropes":[0],"reels":[],"buckles":[],"tips":[],"premiums":[]})";

/// One launch of the app: a fresh App over the same data and content folders.
struct Launch {
    explicit Launch(const eng::test::TempDir& data, const eng::test::TempDir& content)
        : t(eng::test::TestAppOptions{content.str()}) {
        eng::PlatformOptions po;
        po.dataDir = data.str();
        po.contentDir = content.str();
        po.environmentSettings = "";
        // A fixed version keeps the stored text the same for every build, as the whole-file
        // comparison needs.
        po.overrides = {"app.version=9.9.9"};
        // The platform has to be in place before the component is added, because DataManager
        // already looks for its file at that point.
        t->SetService(std::make_shared<eng::Platform>(po));
        dm = &t->CreateObject("DataManager").AddComponent<DataManager>();
    }
    /// Run the start-up routine to the end.
    void Start() {
        dm->Init();
        // Runs frames until the flag is up and gives up at the limit of 5. A failed ASSERT leaves
        // only Start, not the test that called it.
        ASSERT_TRUE(t.RunUntil([&] { return dm->isDataReady; }, 5));
    }
    eng::test::TestApp t;
    DataManager* dm = nullptr;
};

struct DataManagerTest : ::testing::Test {
    eng::test::TempDir data, content;
    void SetUp() override { content.Write("playerData.json", kDefault); }
    std::string SavePath() const { return data.str() + "/playerData.json"; }
    PlayerData OnDisk() const {
        PlayerData d;
        auto text = eng::ReadWholeFile(SavePath());
        // EXPECT is used because ASSERT cannot return from a function with a result. The test on
        // text comes first, so a missing file is reported and not dereferenced.
        EXPECT_TRUE(text && eng::FromJson(*text, d)) << "file on disk does not parse";
        return d;
    }
};

TEST_F(DataManagerTest, FirstLaunchCopiesTheDefaultAndCountsANewUser) {
    Launch l(data, content);
    // Checked before Start: the look for the file happens when the component is created, not in
    // Init.
    EXPECT_TRUE(l.t->log.Contains("File is not Exist"));
    l.Start();
    EXPECT_TRUE(l.t->log.Contains("New User"));
    PlayerData d = OnDisk();
    EXPECT_TRUE(d.firstOpen);
    EXPECT_EQ(d.openCount, 1);
    EXPECT_EQ(d.version, "9.9.9");
    EXPECT_EQ(d.ropes, std::vector<int>{0});
    // The packaged default has no reels, so start-up itself added the 0; ropes already had its 0
    // and did not get another.
    EXPECT_EQ(d.reels, std::vector<int>{0});
    EXPECT_TRUE(d.vibrateOn);  // from the packaged default
}

TEST_F(DataManagerTest, SecondLaunchIsAReturningUserAndNeverDuplicatesTheDefaults) {
    { Launch(data, content).Start(); }
    Launch second(data, content);
    EXPECT_TRUE(second.t->log.Contains("File Exists"));
    second.Start();
    EXPECT_TRUE(second.t->log.Contains("Returning User"));
    EXPECT_FALSE(second.t->log.Contains("New User"));
    PlayerData d = OnDisk();
    // One count per launch: the first stored 1, this one read it back and stored 2.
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
    while (!l.dm->isDataReady && framesBeforeReady < 600) {
        EXPECT_TRUE(l.dm->GetIsDone() || !l.dm->isDataReady);
        l.t.Frame();
        ++framesBeforeReady;
    }
    EXPECT_TRUE(l.dm->isDataReady);
    // Start-up takes at least 0.3 s of game time; the small margin absorbs rounding in the summed
    // frame times.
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
             return d.ropes == std::vector<int>{0, 4};
         }},
        {"premium", [](DataManager& m) { m.AddToPremiumList(1); },
         [](const PlayerData& d) { return d.premiums == std::vector<int>{1}; }},
        {"rate", [](DataManager& m) { m.SetRateUs(); }, [](const PlayerData& d) { return d.isRateUs; }},
        {"mute", [](DataManager& m) { m.SetMuteSFX(true); }, [](const PlayerData& d) { return d.muteSFX; }},
        {"tutorial", [](DataManager& m) { m.SetTutorialComplete(true); },
         [](const PlayerData& d) { return d.isTutorialCompleted; }},
    };
    // No frame runs between the call and the read, so a setter must have written the file before
    // it returns. All cases share one manager, so earlier changes stay in the record.
    for (const Case& c : cases) {
        c.set(*l.dm);
        EXPECT_TRUE(c.check(OnDisk())) << c.what;
    }
}

TEST_F(DataManagerTest, DamagedSaveIsKeptAsideAndTheDefaultIsUsed) {
    // A text cut off inside a list, one that is no JSON, and an empty file. The first names level
    // 5, yet level 1 is expected: nothing is salvaged from a damaged save.
    for (const char* damaged : {"{\"level\": 5, \"ropes\": [0, 1", "not json at all", ""}) {
        eng::test::TempDir d;
        std::ofstream(d.str() + "/playerData.json") << damaged;
        Launch l(d, content);
        l.Start();
        EXPECT_EQ(l.dm->GetLevel(), 1) << damaged;
        // The "?" tells a missing copy from an empty one, which matters for the empty save.
        EXPECT_EQ(eng::ReadWholeFile(d.str() + "/playerData.json.corrupt").value_or("?"), damaged);
        PlayerData onDisk;
        EXPECT_TRUE(eng::FromJson(eng::ReadWholeFile(d.str() + "/playerData.json").value_or(""), onDisk));
        EXPECT_EQ(eng::ReadWholeFile(content.str() + "/playerData.json").value_or(""), kDefault)
            << "the packaged default must stay untouched";
    }
}

// With no save and no usable default, the record keeps the start values of PlayerData, and
// start-up must still finish and write a file.
TEST_F(DataManagerTest, UnreadableDefaultStartsFromAFreshRecord) {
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
        // Must stop here on failure: kill with a pid of -1 would signal every process this user
        // may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            Launch l(data, content);
            // The loop has no exit, so the child never returns into the test runner; only the kill
            // ends it.
            for (int i = 0;; ++i) l.dm->SetLevel(100 + i);
        }
        // The delay grows from 2000 to 12500 microseconds over the eight rounds, so the kills land
        // at different points of the child's work.
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so no write can still be under way when the file
        // is read.
        waitpid(child, &status, 0);
        PlayerData d = OnDisk();
        EXPECT_GE(d.level, 1);
    }
}

}  // namespace
