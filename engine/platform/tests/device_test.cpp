/*
 * Tests Device and Paths against real files, environment variables and a spawned process. The
 * fixture keeps persistent and packaged folders under a private temp folder and selects the "log"
 * URL mode, so a test that wants another mode sets it before building its Device. Locale, PATH and
 * data-folder tests change process-wide variables through ScopedEnv, which puts the old values
 * back at the end of the scope. Several tests build a second Device on the same Paths to show that
 * a result came from disk and not from memory.
 */
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/platform/Device.h"
#include "engine/platform/Files.h"
#include "engine/platform/Host.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Settings.h"
#include "engine/platform/tests/PlatformTestSupport.h"

namespace eng::test {
namespace {

namespace fs = std::filesystem;

class DeviceTest : public PlatformTest {
protected:
    // The temp folder is a member of the base class, so it already exists when these paths are
    // built from it. The data folder itself is not created here, which the folder test below
    // depends on.
    Paths paths{PathsOptions{.dataDir = dir.str() + "/data", .contentDir = dir.str() + "/content"}};
    Settings settings;

    DeviceTest() { settings.Set("platform.openUrl", "log"); }

    // Checks the text form of a version 4 UUID: 32 hex digits and 4 dashes make 36 characters,
    // index 14 holds the version digit and index 19 the variant. The length test comes first so
    // that both indexes are in range.
    static bool LooksLikeUuidV4(const std::string& id) {
        if (id.size() != 36 || id[14] != '4') return false;
        for (size_t i = 0; i < id.size(); ++i) {
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            // Fails both ways: a dash in a digit position and a digit in a dash position.
            if (dash != (id[i] == '-')) return false;
            // The cast matters because isxdigit is undefined for negative char values.
            if (!dash && !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
        }
        return std::string("89ab").find(id[19]) != std::string::npos;
    }
};

TEST(Language, LocalesMapToTheEngineNames) {
    struct Case {
        const char* locale;
        const char* name;
    };
    // Covers both separators, mixed case, and encoding or "@" suffixes that must not change the
    // result. For Chinese the script decides first, then the region, and a bare "zh" stays plain
    // Chinese. Real locales without an engine name, such as ga_IE, must give Unknown just like
    // malformed ones.
    const Case cases[] = {
        {"en_US.UTF-8", "English"},
        {"en", "English"},
        {"pt_BR", "Portuguese"},
        {"de_DE@euro", "German"},
        {"zh_CN.UTF-8", "ChineseSimplified"},
        {"zh_SG", "ChineseSimplified"},
        {"zh_Hans", "ChineseSimplified"},
        {"zh-Hans-HK", "ChineseSimplified"},  // script beats region
        {"zh_TW", "ChineseTraditional"},
        {"zh_HK.Big5", "ChineseTraditional"},
        {"zh-Hant", "ChineseTraditional"},
        {"zh_MO", "ChineseTraditional"},
        {"zh", "Chinese"},
        {"sr_RS@latin", "SerboCroatian"},
        {"hr_HR", "SerboCroatian"},
        {"bs_BA", "SerboCroatian"},
        {"nb_NO.UTF-8", "Norwegian"},
        {"nn_NO", "Norwegian"},
        {"no", "Norwegian"},
        {"he_IL", "Hebrew"},
        {"iw_IL", "Hebrew"},
        {"EN_gb", "English"},
        {"eu_ES", "Basque"},
        {"fo_FO", "Faroese"},
        {"es-419", "Spanish"},
        {"C", "Unknown"},
        {"C.UTF-8", "Unknown"},
        {"POSIX", "Unknown"},
        {"", "Unknown"},
        {"xx_YY", "Unknown"},
        {"_", "Unknown"},
        {"ga_IE", "Unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageName(LanguageFromLocale(c.locale)), c.name) << c.locale;
    EXPECT_EQ(LanguageName(Language::Unknown), "Unknown");
    EXPECT_EQ(LanguageName(Language::Afrikaans), "Afrikaans");
    EXPECT_EQ(LanguageName(Language::ChineseTraditional), "ChineseTraditional");
}

TEST_F(DeviceTest, SystemLanguageFollowsPosixPrecedence) {
    {
        ScopedEnv all("LC_ALL", "");  // empty counts as unset
        ScopedEnv messages("LC_MESSAGES", "ja_JP.UTF-8");
        ScopedEnv lang("LANG", "fr_FR.UTF-8");
        // LC_ALL is empty, so LC_MESSAGES decides and LANG is not consulted. A new Device is built
        // for each check, so the test holds whether the locale is read at construction or on
        // request.
        EXPECT_EQ(Device(paths, settings).SystemLanguageName(), "Japanese");
        // Nested on the same variable: destruction runs in reverse order, so this one restores the
        // empty value and the outer one then restores the original.
        ScopedEnv allSet("LC_ALL", "tr_TR");
        EXPECT_EQ(Device(paths, settings).SystemLanguageName(), "Turkish");
    }
    {
        // Here the two stronger variables are absent, not empty as in the block above, which lets
        // LANG decide.
        ScopedEnv all("LC_ALL", std::nullopt);
        ScopedEnv messages("LC_MESSAGES", std::nullopt);
        ScopedEnv lang("LANG", "fr_FR.UTF-8");
        EXPECT_EQ(Device(paths, settings).SystemLanguageName(), "French");
        ScopedEnv noLang("LANG", std::nullopt);
        EXPECT_EQ(Device(paths, settings).SystemLanguage(), Language::Unknown);
        // An injected locale wins over the environment.
        EXPECT_EQ(Device(paths, settings, DeviceOptions{.locale = "ko_KR"}).SystemLanguageName(), "Korean");
    }
}

TEST_F(DeviceTest, OnlyWellFormedHttpLinksAreOpened) {
    struct Case {
        const char* url;
        bool opened;
    };
    // The accepted rows show that scheme case, ports, bracketed IPv6, a trailing dot and
    // underscores in the host are fine. The refused rows cover other schemes, missing hosts, bad
    // ports (99999 is above 65535), spaces and control characters, user names, and malformed
    // hosts. The row with a doubled backslash holds a single one in the URL itself.
    const Case cases[] = {
        {"http://example.com", true},
        {"HTTPS://Example.COM/path?q=1&r=%20#frag", true},
        {"HtTp://127.0.0.1:8765/api", true},
        {"https://[::1]:8080/", true},
        {"https://store.example.com./app", true},
        {"https://a_b.example.com/x", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.com/file", false},
        {"market://details?id=com.x", false},
        {"", false},
        {"http://", false},
        {"http:///path", false},
        {"https:example.com", false},
        {"http://:80/", false},
        {"http://example.com:", false},
        {"http://example.com:99999", false},
        {"http://example.com:80a", false},
        {"http://exa mple.com", false},
        {" http://example.com", false},
        {"http://example.com/\n", false},
        {"http://user@example.com", false},
        {"http://good.example\\@evil.example", false},
        {"http://-bad.example", false},
        {"http://a..b", false},
        {"http://[::1", false},
        {"http://[zz::1]/", false},
        {"http://example.com%2fevil", false},
    };
    Device device(paths, settings);
    std::vector<std::string> opened;
    device.SetUrlRecorder([&](const std::string& url) { opened.push_back(url); });
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Clearing the log stops a line from an earlier row from satisfying this row's check.
        app->log.ClearCaptured();
        EXPECT_EQ(device.OpenURL(c.url), c.opened) << c.url;
        if (c.opened) {
            expected.push_back(c.url);
            EXPECT_TRUE(app->log.Contains(std::string("OpenURL: ") + c.url)) << c.url;
        } else {
            EXPECT_TRUE(Logged(LogLevel::Warning, "OpenURL: refused")) << c.url;
        }
    }
    // Comparing the full lists also shows that no refused URL reached the recorder and that
    // accepted ones arrive in order and unaltered, upper case included.
    EXPECT_EQ(opened, expected);
}

// A stand-in xdg-open on PATH records its arguments, showing the URL arrives as one untouched
// argument, with no shell in between.
TEST_F(DeviceTest, DesktopModeHandsTheUrlToXdgOpenAsOneArgument) {
    std::string out = dir.str() + "/args.txt";
    // The script writes the argument count, then the arguments, to a ".part" file and renames it,
    // so the polling loop below cannot see a half-written result.
    std::string script = dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + out +
                                                       ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
    // The spawn can run the script only if it has execute permission.
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    ScopedEnv path("PATH", dir.str() + "/bin:/usr/bin:/bin");
    settings.Set("platform.openUrl", "desktop");
    Device device(paths, settings);

    // Full of shell syntax: if a shell interpreted this text, it would run touch and leave a file
    // named "pwned".
    std::string url = "https://example.com/a;touch${IFS}pwned|'\"$(id)`id`";
    ASSERT_TRUE(device.OpenURL(url));
    // The opener runs detached and OpenURL returns once it has started, so the test polls for up
    // to 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count, so the URL was neither split nor expanded.
    EXPECT_EQ(ReadWholeFile(out), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    // The child inherits the test's working directory, so a stray file could appear there as well
    // as in the temp folder.
    EXPECT_FALSE(fs::exists("pwned"));

    // Under qemu's user mode a spawned child's failed exec looks like a start; a real ARM64
    // device (and the host) report it.
    if (std::getenv("STRAPGO_EMULATED")) GTEST_SKIP() << "qemu-user cannot report a failed exec";
    // The test does not create this folder, so the search for xdg-open finds nothing and the start
    // itself fails.
    ScopedEnv noOpener("PATH", dir.str() + "/empty");
    EXPECT_FALSE(device.OpenURL("https://example.com/"));
    EXPECT_TRUE(Logged(LogLevel::Error, "xdg-open"));
}

TEST_F(DeviceTest, UnknownOpenModeOnlyLogs) {
    settings.Set("platform.openUrl", "browser");
    Device device(paths, settings);
    int recorded = 0;
    device.SetUrlRecorder([&](const std::string&) { ++recorded; });
    // An unrecognised mode still counts as success: the URL is logged and recorded once, with a
    // warning that names the setting.
    EXPECT_TRUE(device.OpenURL("https://example.com/"));
    EXPECT_EQ(recorded, 1);
    EXPECT_TRUE(Logged(LogLevel::Warning, "platform.openUrl"));
    EXPECT_TRUE(app->log.Contains("OpenURL: https://example.com/"));
}

TEST_F(DeviceTest, HapticPulseIsLogged) {
    Device(paths, settings).HapticPulse();
    EXPECT_EQ(app->log.Count("Haptic: medium"), 1);
}

TEST_F(DeviceTest, UniqueIdIsMadeOnceAndKept) {
    // This Device is a temporary and is gone by the next line, so the second one can know the id
    // only from the file.
    std::string first = Device(paths, settings).UniqueId();
    EXPECT_TRUE(LooksLikeUuidV4(first)) << first;
    Device second(paths, settings);
    EXPECT_EQ(second.UniqueId(), first);
    EXPECT_EQ(second.UniqueId(), first);
    EXPECT_EQ(ReadWholeFile(paths.PersistentPath("device_id")), first + "\n");
    // A first run without an id file is normal and must not warn, unlike the damaged files in the
    // next test.
    EXPECT_EQ(WarningCount(), 0);

    // The id belongs to the data folder, not to the machine: a different folder gets a different
    // id.
    Paths otherInstall(PathsOptions{.dataDir = dir.str() + "/other"});
    EXPECT_NE(Device(otherInstall, settings).UniqueId(), first);
}

TEST_F(DeviceTest, DamagedDeviceIdIsReplaced) {
    // The last three rows are near misses: a valid UUID with one extra character, one cut short
    // and followed by control characters, and one with a NUL in place of a digit. That last row
    // passes its length, 36, because construction from a plain literal would stop at the NUL.
    const std::string damaged[] = {
        "",
        "garbage",
        "0123",
        "0123456789abcdef0123456789abcdef",
        "01234567-89ab-4cde-8f01-23456789abcdX",
        "01234567-89ab-4cde-8f01-23456789abc\n\n\x01",
        std::string("01234567-89ab-4cde-8f01-23456789\0abc", 36),
    };
    for (const std::string& content : damaged) {
        SCOPED_TRACE(LogSafe(content));
        app->log.ClearCaptured();
        EnsureDirectory(paths.PersistentDir());
        ASSERT_TRUE(WriteFileAtomic(paths.PersistentPath("device_id"), content));
        std::string id = Device(paths, settings).UniqueId();
        EXPECT_TRUE(LooksLikeUuidV4(id)) << id;
        EXPECT_TRUE(Logged(LogLevel::Warning, "device_id"));
        // A new Device returning the same id shows that the replacement was written to disk, not
        // just handed out.
        EXPECT_EQ(Device(paths, settings).UniqueId(), id);  // the replacement is kept
    }
}

TEST_F(DeviceTest, FoldersAreCreatedOnDemandAndNamesStayInside) {
    // Building Paths has created nothing yet; the PersistentDir call on the next line makes the
    // folder.
    EXPECT_FALSE(fs::exists(dir.path() / "data"));
    EXPECT_EQ(paths.PersistentDir(), dir.str() + "/data");
    EXPECT_TRUE(fs::is_directory(dir.path() / "data"));
    fs::remove_all(dir.path() / "data");  // removed while running: recreated when next asked
    EXPECT_EQ(paths.PersistentPath("playerData.json"), dir.str() + "/data/playerData.json");
    EXPECT_TRUE(fs::is_directory(dir.path() / "data"));
    EXPECT_EQ(paths.PackagedPath("scenes/index.json"), dir.str() + "/content/scenes/index.json");

    // A ".." component is refused even where the result would stay inside, as in "cache/..", and a
    // refused name yields an empty path.
    for (const char* bad : {"", "/etc/passwd", "../escape", "a/../../b", "..", "cache/.."}) {
        EXPECT_EQ(paths.PersistentPath(bad), "") << bad;
        EXPECT_EQ(paths.PackagedPath(bad), "") << bad;
    }
    EXPECT_TRUE(Logged(LogLevel::Error, "refused persistent file name \"../escape\""));
    // Two dots at the start of a longer name are not a parent reference, so this name is accepted.
    EXPECT_EQ(paths.PersistentPath("cache/..video.mp4"), dir.str() + "/data/cache/..video.mp4");
}

TEST_F(DeviceTest, ExplicitFolderThatCannotBeMadeIsNeverSwappedForAnother) {
    // A folder cannot be made beneath a regular file, whatever the user's permissions, so creation
    // fails even when the tests run as root.
    dir.Write("file", "a file where a folder should be");
    const std::string asked = dir.str() + "/file/data";
    Paths blocked(PathsOptions{.dataDir = asked, .contentDir = dir.str() + "/content"});
    EXPECT_EQ(blocked.PersistentDir(), asked);
    EXPECT_EQ(blocked.PersistentPath("prefs.json"), asked + "/prefs.json");
    EXPECT_TRUE(Logged(LogLevel::Error, "persistent folder " + asked + " cannot be created"));
    // No warning about ./userdata may appear: the folder that was asked for is reported as failed,
    // not quietly replaced.
    EXPECT_FALSE(Logged(LogLevel::Warning, "./userdata"));
}

TEST_F(DeviceTest, DefaultPersistentFolderIsTheUsersAppDataFolder) {
    // SDL builds the per-user folder from XDG_DATA_HOME on Linux, so this keeps the test out of
    // the real home folder. SDL's path ends in a slash, which the host strips, so the expected
    // path below has none.
    ScopedEnv xdg("XDG_DATA_HOME", dir.str() + "/xdg");
    Paths defaults;
    EXPECT_EQ(defaults.PersistentDir(), dir.str() + "/xdg/TavoGames/StrapAndGo");
    EXPECT_TRUE(fs::is_directory(defaults.PersistentDir()));
    EXPECT_EQ(defaults.PackagedDir(), "content");
}

}  // namespace
}  // namespace eng::test
