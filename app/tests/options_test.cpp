// The frame time the main loop steps: fixed headless, real time windowed, and exactly --dt in a
// windowed run that asks for it (recordings and screenshots come out the same each run).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/testkit/TestKit.h"

namespace {

std::optional<app::Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    args.insert(args.begin(), "strapgo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::string e;
    auto o = app::ParseOptions(static_cast<int>(argv.size()), argv.data(), e);
    if (error) *error = e;
    return o;
}

TEST(FrameDelta, FixedUnlessWindowedWithoutDt) {
    struct Case {
        std::vector<std::string> args;
        bool windowed;
        double real;
        long frame;
        double expected;
    } cases[] = {
        {{"--headless"}, false, 0.5, 3, 1.0 / 60},              // headless default, real time ignored
        {{"--headless", "--dt", "0.02"}, false, 0.5, 3, 0.02},  // headless with --dt
        {{"--dt", "0.0166667"}, true, 0.05, 3, 0.0166667},      // windowed with --dt: not the real time
        {{"--dt", "0.0166667"}, true, 0.5, 0, 0.0166667},       // ... from the first frame on
        {{}, true, 0.033, 3, 0.033},                            // windowed: the real time
        {{}, true, 0.5, 3, app::kMaxRealDt},                    // ... capped after a stall
        {{}, true, 0.5, 0, 1.0 / 60},                           // ... first frame has no past
    };
    for (const auto& c : cases) {
        auto o = Parse(c.args);
        ASSERT_TRUE(o);
        EXPECT_DOUBLE_EQ(app::FrameDelta(*o, c.windowed, c.real, c.frame), c.expected)
            << testing::PrintToString(c.args) << (c.windowed ? " windowed" : " headless") << " frame "
            << c.frame;
    }
}

TEST(FrameDelta, BadDtIsRefusedWithAMessage) {
    for (const char* bad : {"0", "-0.1", "1.5", "fast", ""}) {
        std::string error;
        EXPECT_FALSE(Parse({"--dt", bad}, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    EXPECT_FALSE(Parse({"--dt"}, &error));
    EXPECT_EQ(error, "--dt needs a value");
}

// An explicit --data-dir is where the player's saves go: one that cannot be made must stop the
// game with a message naming it, never be swapped for another folder.
TEST(DataDir, MadeWhenMissingAndRefusedWithTheReasonWhenItCannotBe) {
    eng::test::TempDir dir;
    std::ofstream(dir.str() + "/file") << "a file, not a folder";
    struct Case {
        std::string dataDir;
        bool ok;
        const char* reason;
    } cases[] = {
        {dir.str() + "/new/nested", true, ""},
        {"", true, ""},
        {dir.str() + "/file", false, "not a folder"},
        {dir.str() + "/file/below", false, "Not a directory"},
        {"/proc/strapgo-data", false, "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir);
        app::Options o;
        o.dataDir = c.dataDir;
        std::string error;
        EXPECT_EQ(app::PrepareDataDir(o, error), c.ok);
        if (c.ok) {
            EXPECT_TRUE(error.empty());
            if (!c.dataDir.empty()) {
                EXPECT_TRUE(std::filesystem::is_directory(c.dataDir));
            }
        } else {
            EXPECT_NE(error.find("--data-dir " + c.dataDir + " cannot be created"), std::string::npos)
                << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(PaceToRealClock, AFastHeadlessRunWaitsForTheClockOnlyWhileARequestIsPending) {
    app::Options fast, slow;
    fast.fast = true;
    struct Case {
        const app::Options& o;
        bool windowed, pending, paced;
    } cases[] = {
        {fast, false, false, false}, {fast, false, true, true}, {slow, false, false, true},
        {slow, false, true, true},   {fast, true, false, true}, {slow, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::PaceToRealClock(c.o, c.windowed, c.pending), c.paced)
            << "fast " << c.o.fast << " windowed " << c.windowed << " pending " << c.pending;
}

}  // namespace
