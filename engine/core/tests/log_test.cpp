// The log as it is written out (time, level, module, text; colour tags as terminal colours or
// stripped), which levels a threshold shows, and that captured lines keep the exact texts.

#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "engine/testkit/TestKit.h"

namespace eng {
namespace {

// Reads as columns: the time right-aligned in eight places with three decimals (12.3456 becomes "
// 12.346"), the level padded to seven, the module padded to 15, with one space after each. A
// longer module is not cut: "services/mediation" has 18 characters and simply pushes the text
// right. LogLevel::Message is written as "info".
TEST(LogFormat, PrefixHasTimeLevelAndModule) {
    struct Case {
        double seconds;
        LogLevel level;
        const char* module;
        const char* text;
        const char* written;
    } cases[] = {
        {0.0, LogLevel::Message, "app", "strapgo: running headless",
         "   0.000 info    app             strapgo: running headless"},
        {12.3456, LogLevel::Warning, "sdk/core", "[Location] Error getting position details.",
         "  12.346 warning sdk/core        [Location] Error getting position details."},
        {3601.5, LogLevel::Error, "engine/input", "Script: step 2: tap target not found",
         "3601.500 error   engine/input    Script: step 2: tap target not found"},
        {0.25, LogLevel::Debug, "services/mediation", "x", "   0.250 debug   services/mediation x"},
        {0.0, LogLevel::Message, "game/core", "<color=white>[GameManager]</color> ---> Status : ready",
         "   0.000 info    game/core       [GameManager] ---> Status : ready"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogLine(c.seconds, c.level, c.module, c.text, false), c.written) << c.text;
}

// White comes out as bold rather than as a colour number. Hex digits are read in pairs, so FF8000
// gives 255;128;0, and a fourth pair (alpha) is accepted but dropped. A closing tag with nothing
// open vanishes without writing a reset.
TEST(LogFormat, ColourTagsBecomeTerminalColoursOrAreStripped) {
    struct Case {
        const char* text;
        const char* plain;
        const char* coloured;
    } cases[] = {
        {"<color=white>[GameManager]</color> ---> Status : ready", "[GameManager] ---> Status : ready",
         "\x1b[1m[GameManager]\x1b[0m ---> Status : ready"},
        {"<color=red>a</color>b", "ab", "\x1b[31ma\x1b[0mb"},
        {"<color=#FF8000>hex</color>", "hex", "\x1b[38;2;255;128;0mhex\x1b[0m"},
        {"<color=#ff800080>alpha</color>", "alpha", "\x1b[38;2;255;128;0malpha\x1b[0m"},
        {"<color=\"green\">q</color>", "q", "\x1b[32mq\x1b[0m"},
        // Nested: closing the inner tag returns to the outer colour.
        {"<color=red>a<color=blue>b</color>c</color>", "abc", "\x1b[31ma\x1b[34mb\x1b[0m\x1b[31mc\x1b[0m"},
        // An unknown colour is a tag all the same, without a colour of its own.
        {"<color=chartreuse>x</color>", "x", "x\x1b[0m"},
        // Left open: the colour ends with the line.
        {"<color=red>open", "open", "\x1b[31mopen\x1b[0m"},
        {"stray </color> close", "stray  close", "stray  close"},
        // Text that only looks like a tag stays.
        {"a < b and <b>bold</b> <color=>x", "a < b and <b>bold</b> <color=>x",
         "a < b and <b>bold</b> <color=>x"},
        {"<color=red", "<color=red", "<color=red"},
        {"", "", ""},
    };
    // Both modes run on the same text, so a tag recognised in one and left standing in the other
    // shows up as a mismatch.
    for (const Case& c : cases) {
        EXPECT_EQ(RenderColourTags(c.text, false), c.plain) << c.text;
        EXPECT_EQ(RenderColourTags(c.text, true), c.coloured) << c.text;
    }
    // Here the level word itself is coloured. The reset must follow "error" directly, which keeps
    // the padding after it outside the coloured stretch.
    const std::string coloured = FormatLogLine(1, LogLevel::Error, "app", "<color=white>x</color>", true);
    EXPECT_NE(coloured.find("\x1b[1;31merror\x1b[0m"), std::string::npos) << coloured;
}

// The last layer name in the path wins, so "game/engine/core" gives "engine/core". Folders deeper
// than one below the layer are dropped, as is a "tests" folder, and a path without a layer falls
// back to the bare file name.
TEST(LogFormat, ModuleIsTheLayerAndTheFolderBelowIt) {
    struct Case {
        const char* file;
        const char* module;
    } cases[] = {
        {"/work/src/engine/render/Window.cpp", "engine/render"},
        {"../../engine/core/Manager.h", "engine/core"},
        {"/build/release/layers/game/engine/core/Manager.h", "engine/core"},
        {"/home/me/game/strapgo/sdk/houseads/Core.cpp", "sdk/houseads"},  // a checkout under "game/"
        {"/src/app/main.cpp", "app"},
        {"/src/services/Dispatcher.cpp", "services"},
        {"/src/services/mediation/LocalMediation.cpp", "services/mediation"},
        {"/src/engine/core/tests/log_test.cpp", "engine/core"},
        {"/src/services/tests/x.cpp", "services"},
        {"/src/engine/platform/desktop/DesktopHost.cpp", "engine/platform"},
        {"elsewhere.cpp", "elsewhere.cpp"},
        {"/usr/include/thing.h", "thing.h"},
    };
    for (const Case& c : cases) EXPECT_EQ(ModuleOf(c.file), c.module) << c.file;
}

TEST(LogLevels, AThresholdShowsItsLevelAndTheMoreSevereOnes) {
    // Ordered from most to least severe, because the loops below compare indices: under Warning
    // (1), Error (0) and Warning (1) show, while Message (2) and Debug (3) do not.
    const LogLevel all[] = {LogLevel::Error, LogLevel::Warning, LogLevel::Message, LogLevel::Debug};
    for (int least = 0; least < 4; ++least)
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(LogLevelShown(all[level], all[least]), level <= least)
                << LogLevelName(all[level]) << " under " << LogLevelName(all[least]);
    // Names must survive the round trip, so the name written for a level can also be given as a
    // threshold.
    for (LogLevel l : all) EXPECT_EQ(ParseLogLevel(LogLevelName(l)), l);
    // Parsing is case-sensitive, and the enumerator's own name is no substitute for the written
    // one.
    EXPECT_FALSE(ParseLogLevel("Info"));
    EXPECT_FALSE(ParseLogLevel("message"));
}

// The file gets what the threshold shows, plain; the capture keeps every line exactly as logged,
// with the module of the code that logged it.
TEST(LogOutput, FileIsFilteredAndPlainWhileTheCaptureKeepsEverything) {
    test::TempDir dir;
    const std::string path = dir.str() + "/log.txt";
    Log log;
    log.SetEcho(false);
    log.SetCapture(true);
    log.SetColour(true);  // stderr's colour never reaches the file
    ASSERT_TRUE(log.OpenFile(path));
    // From here the Message and Debug lines stay out of the file, which leaves three of the five.
    log.SetLevel(LogLevel::Warning);
    log.Message("<color=white>[GameManager]</color> ---> Status : ready");
    log.Warning("<color=white>[DataManager]</color> ---> damaged");
    log.Debug("detail");
    log.Error("broken");
    // WriteFrom takes the module as given instead of deriving it from the calling source file.
    log.WriteFrom(LogLevel::Warning, "SDL", "from a library");

    const auto lines = log.Lines();
    // Stops the test on a wrong count, since the indexing below would otherwise run past the end.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "<color=white>[GameManager]</color> ---> Status : ready");
    // Derived from this test's own path, with "tests" dropped; moving the test to another folder
    // changes the expected value.
    EXPECT_EQ(lines[0].module, "engine/core");
    EXPECT_EQ(lines[2].level, LogLevel::Debug);
    EXPECT_EQ(lines[4].module, "SDL");
    EXPECT_TRUE(log.Contains("<color=white>[DataManager]</color> ---> damaged"));

    // The log is still open at this point, so its lines must reach the file as they are logged and
    // not only on closing.
    std::ifstream in(path);
    std::vector<std::string> written;
    for (std::string line; std::getline(in, line);) written.push_back(line);
    ASSERT_EQ(written.size(), 3u);
    // The time differs from run to run, so only its shape is checked; group 2 captures the text
    // after the module column.
    const std::regex line(R"(^ *[0-9]+\.[0-9]{3} (warning|error) +[^ ]+ +(.*)$)");
    const char* texts[] = {"[DataManager] ---> damaged", "broken", "from a library"};
    for (size_t i = 0; i < written.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(written[i], m, line)) << written[i];
        EXPECT_EQ(m[2], texts[i]);
        EXPECT_EQ(written[i].find('\x1b'), std::string::npos);
    }
}

}  // namespace
}  // namespace eng
