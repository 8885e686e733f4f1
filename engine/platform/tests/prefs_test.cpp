#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "engine/core/Json.h"
#include "engine/platform/Files.h"
#include "engine/platform/PrefStore.h"
#include "engine/platform/tests/PlatformTestSupport.h"

namespace eng::test {
namespace {

namespace fs = std::filesystem;

class PrefStoreTest : public PlatformTest {
protected:
    std::string prefsPath() const { return (dir.path() / "prefs.json").string(); }
};

TEST_F(PrefStoreTest, ValuesSurviveSaveAndReloadAndUnsavedOnesAreLost) {
    {
        PrefStore prefs(prefsPath());
        EXPECT_EQ(prefs.GetInt("kestrel_consent", 7), 7);  // empty store: defaults
        EXPECT_EQ(prefs.GetFloat("volume", 0.5f), 0.5f);
        EXPECT_EQ(prefs.GetString("name", "none"), "none");
        EXPECT_FALSE(prefs.HasKey("kestrel_consent"));

        prefs.SetInt("kestrel_consent", 1);
        prefs.SetInt("negative", -2147483647 - 1);
        prefs.SetFloat("volume", 0.1f);  // not exact in binary: must still read back bit for bit
        prefs.SetFloat("whole", 3.0f);   // must stay a float, not turn into an int
        prefs.SetString("name", "Zoë \"quoted\"\n");
        prefs.SetString("gone", "x");
        prefs.DeleteKey("gone");
        ASSERT_TRUE(prefs.Save());
        prefs.SetInt("unsaved", 5);  // the app "dies" before saving this
    }
    PrefStore again(prefsPath());
    EXPECT_EQ(again.GetInt("kestrel_consent"), 1);
    EXPECT_EQ(again.GetInt("negative"), -2147483647 - 1);
    EXPECT_EQ(again.GetFloat("volume"), 0.1f);
    EXPECT_EQ(again.GetFloat("whole", -1.0f), 3.0f);
    EXPECT_EQ(again.GetString("name"), "Zoë \"quoted\"\n");
    EXPECT_FALSE(again.HasKey("gone"));
    EXPECT_FALSE(again.HasKey("unsaved"));
    EXPECT_EQ(WarningCount(), 0);

    again.DeleteAll();
    ASSERT_TRUE(again.Save());
    EXPECT_FALSE(PrefStore(prefsPath()).HasKey("kestrel_consent"));
}

TEST_F(PrefStoreTest, ReadingAsAnotherTypeGivesTheDefault) {
    PrefStore prefs(prefsPath());
    prefs.SetString("s", "12");
    prefs.SetInt("i", 12);
    prefs.SetFloat("f", 12.0f);
    ASSERT_TRUE(prefs.Save());
    auto expectMismatchesGiveDefaults = [](const PrefStore& store) {
        EXPECT_EQ(store.GetInt("s", -1), -1);
        EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(store.GetString("i", "d"), "d");
        EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(store.GetInt("f", -1), -1);
        EXPECT_EQ(store.GetString("f", "d"), "d");
        EXPECT_TRUE(store.HasKey("s"));
    };
    expectMismatchesGiveDefaults(prefs);
    expectMismatchesGiveDefaults(PrefStore(prefsPath()));  // types survive the file too
    prefs.SetInt("s", 3);                                  // a set replaces the type
    EXPECT_EQ(prefs.GetInt("s", -1), 3);
    EXPECT_EQ(prefs.GetString("s", "d"), "d");
}

TEST_F(PrefStoreTest, DamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string content;
        const char* said;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02garbage", "is not valid JSON (line 1, column 1"},
        {"truncated", "{\"kestrel_consent\": 1", "is not valid JSON (line 1, column 22"},
        {"empty", "", "is not valid JSON"},
        {"array", "[1, 2]", "is not a JSON object"},
        {"bare string", "\"text\"", "is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(prefsPath());
        fs::remove_all(prefsPath() + ".corrupt");
        app->log.ClearCaptured();
        dir.Write("prefs.json", c.content);

        PrefStore prefs(prefsPath());
        EXPECT_FALSE(prefs.HasKey("kestrel_consent"));
        EXPECT_TRUE(Logged(LogLevel::Warning, "prefs.json.corrupt"));
        EXPECT_TRUE(Logged(LogLevel::Warning, c.said));
        ASSERT_TRUE(fs::exists(prefsPath() + ".corrupt"));
        EXPECT_EQ(ReadWholeFile(prefsPath() + ".corrupt"), c.content);

        prefs.SetInt("kestrel_consent", 1);  // and the store works normally afterwards
        ASSERT_TRUE(prefs.Save());
        EXPECT_EQ(PrefStore(prefsPath()).GetInt("kestrel_consent"), 1);
    }
}

// Entries the store cannot hold are dropped from the store, but the file that held them is kept
// in a copy first: nothing of it is lost when the store is saved again.
TEST_F(PrefStoreTest, UnsupportedEntriesAreSkippedAndTheRestKept) {
    const std::string original = R"({"ok": 1, "list": [1], "obj": {}, "flag": true, "null": null,
                                "tooBigInt": 99999999999, "tooBigFloat": 1e300, "f": 1.5, "s": "x"})";
    dir.Write("prefs.json", original);
    PrefStore prefs(prefsPath());
    EXPECT_EQ(prefs.GetInt("ok"), 1);
    EXPECT_EQ(prefs.GetFloat("f"), 1.5f);
    EXPECT_EQ(prefs.GetString("s"), "x");
    for (const char* key : {"list", "obj", "flag", "null", "tooBigInt", "tooBigFloat"}) {
        EXPECT_FALSE(prefs.HasKey(key)) << key;
        EXPECT_TRUE(Logged(LogLevel::Warning, std::string("\"") + key + "\"")) << key;
    }
    EXPECT_TRUE(Logged(LogLevel::Warning, "prefs.json.corrupt"));
    EXPECT_EQ(ReadWholeFile(prefsPath() + ".corrupt"), original);
    PrefStore again(prefsPath());  // the readable entries were saved back, once
    EXPECT_EQ(again.GetInt("ok"), 1);
    EXPECT_FALSE(again.HasKey("flag"));
    EXPECT_FALSE(fs::exists(prefsPath() + ".corrupt.2"));
}

TEST_F(PrefStoreTest, EveryDamagedCopyKeepsItsOwnName) {
    const std::string damaged[] = {"{broken", "[1]", R"({"flag": true})"};
    for (const std::string& text : damaged) {
        dir.Write("prefs.json", text);
        PrefStore prefs(prefsPath());
    }
    EXPECT_EQ(ReadWholeFile(prefsPath() + ".corrupt"), damaged[0]);
    EXPECT_EQ(ReadWholeFile(prefsPath() + ".corrupt.2"), damaged[1]);
    EXPECT_EQ(ReadWholeFile(prefsPath() + ".corrupt.3"), damaged[2]);
}

// A file that is there but does not read is not damaged: it stays exactly as it is and is never
// saved over (the read errors: UnreadableFiles).
TEST_F(PrefStoreTest, FileThatCannotBeReadIsLeftUntouchedAndNeverSavedOver) {
    const std::vector<eng::test::UnreadableFile> cases =
        eng::test::UnreadableFiles(R"({"kestrel_consent": 1})");
    for (const eng::test::UnreadableFile& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(prefsPath());
        app->log.ClearCaptured();
        c.make(prefsPath());
        const auto type = fs::symlink_status(prefsPath()).type();

        PrefStore prefs(prefsPath());
        EXPECT_TRUE(Logged(LogLevel::Error, c.said));
        EXPECT_TRUE(Logged(LogLevel::Error, "left as it is"));
        prefs.SetInt("kestrel_consent", 1);  // the run goes on in memory
        EXPECT_EQ(prefs.GetInt("kestrel_consent"), 1);
        EXPECT_FALSE(prefs.Save());
        EXPECT_FALSE(prefs.Save());
        EXPECT_EQ(fs::symlink_status(prefsPath()).type(), type);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("prefs.json."), std::string::npos)
                << entry.path();
    }
}

TEST_F(PrefStoreTest, ValuesJsonCannotHoldAreHandledWithoutLosingTheSave) {
    PrefStore prefs(prefsPath());
    prefs.SetFloat("f", 1.0f);
    prefs.SetFloat("f", std::numeric_limits<float>::quiet_NaN());
    prefs.SetFloat("inf", std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetFloat("f"), 1.0f);  // refused: the old value stays
    EXPECT_FALSE(prefs.HasKey("inf"));
    EXPECT_TRUE(Logged(LogLevel::Warning, "non-finite"));

    prefs.SetString("bytes", "ok\xff\xfe");  // not UTF-8: must not make the save throw
    prefs.SetInt("kept", 4);
    ASSERT_TRUE(prefs.Save());
    PrefStore again(prefsPath());
    EXPECT_EQ(again.GetInt("kept"), 4);
    EXPECT_EQ(again.GetString("bytes").substr(0, 2), "ok");
}

TEST_F(PrefStoreTest, SaveFailureIsReportedAndLeavesNoTempFile) {
    PrefStore nowhere((dir.path() / "file-not-folder" / "prefs.json").string());
    dir.Write("file-not-folder", "a file where a folder should be");
    nowhere.SetInt("a", 1);
    EXPECT_FALSE(nowhere.Save());
    EXPECT_TRUE(Logged(LogLevel::Error, "file-not-folder"));

    fs::create_directory(prefsPath());  // rename over a folder fails after the temp is written
    EXPECT_FALSE(WriteFileAtomic(prefsPath(), "{}"));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// A child process saves in a tight loop and reports each save that returned; it is killed at a
// random moment. The file must always parse and hold the last reported value or the one after.
TEST_F(PrefStoreTest, KillDuringSaveNeverLeavesAnUnreadableFile) {
    std::mt19937 rng(std::random_device{}());
    int lastOnDisk = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            PrefStore prefs(prefsPath());
            int value = prefs.GetInt("counter");
            for (;;) {
                prefs.SetInt("counter", ++value);
                // A larger file widens the window in which a non-atomic write would be torn.
                prefs.SetString("payload", std::string(65536 + value % 977, 'p'));
                if (!prefs.Save()) ::_exit(2);
                if (::write(pipeFds[1], &value, sizeof value) != sizeof value) ::_exit(3);
            }
        }
        ::close(pipeFds[1]);
        int committed = 0;
        ASSERT_EQ(::read(pipeFds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, status " << status;
        for (int v = 0; ::read(pipeFds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v);) committed = v;
        ::close(pipeFds[0]);

        std::optional<std::string> text = ReadWholeFile(prefsPath());
        ASSERT_TRUE(text);
        std::optional<Json> json = ParseJson(*text);
        ASSERT_TRUE(json && json->is_object() && (*json)["counter"].is_number_integer()) << *text;
        int onDisk = (*json)["counter"].get<int>();
        EXPECT_GE(onDisk, committed);
        EXPECT_LE(onDisk, committed + 1);
        EXPECT_GT(onDisk, lastOnDisk);
        lastOnDisk = onDisk;
    }
    PrefStore survivor(prefsPath());
    EXPECT_EQ(survivor.GetInt("counter"), lastOnDisk);
    EXPECT_EQ(WarningCount(), 0);
    EXPECT_FALSE(fs::exists(prefsPath() + ".corrupt"));
    for (const auto& entry : fs::directory_iterator(dir.path()))  // temps of killed writers are gone
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace eng::test
