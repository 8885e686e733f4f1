// Both programs as a shell starts them: what a bad command line, an unusable settings file or a
// version question prints and exits with, and what a run writes on stderr (its log lines and
// nothing else: no library noise without a display or a sound card).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Files.h"
#include "engine/testkit/TestKit.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Finished {
    std::optional<int> exitCode;  ///< nullopt: killed, or still running at the limit
    std::string out, err;
    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Run `program` with `args` in the test's environment less `unset` plus `set`, and wait for it
// (killed after `seconds`). stdout and stderr go to files of their own, so neither is a terminal.
Finished RunProgram(const std::string& program, std::vector<std::string> args,
                    const std::vector<std::string>& unset, std::vector<std::string> set,
                    double seconds = 60) {
    eng::test::TempDir dir;
    const std::string outPath = dir.str() + "/out", errPath = dir.str() + "/err";
    std::vector<std::string> argv;
    // The runner is empty, or the emulator of a cross build (qemu-aarch64).
    if (std::string runner = STRAPGO_GAME_RUNNER; !runner.empty()) argv.push_back(runner);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> rawArgs;
    for (std::string& a : argv) rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        bool dropped = false;
        for (const std::string& name : unset) dropped |= entry.starts_with(name + "=");
        if (!dropped) env.push_back(*e);
    }
    for (std::string& e : set) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, rawArgs[0], &files, nullptr, rawArgs.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    Finished f;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return f;
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << program << " still ran after " << seconds << " s";
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (WIFEXITED(status)) f.exitCode = WEXITSTATUS(status);
    f.out = eng::ReadWholeFile(outPath).value_or("");
    f.err = eng::ReadWholeFile(errPath).value_or("");
    return f;
}

const std::string kGame = STRAPGO_GAME_BINARY;
const std::string kServer = STRAPGO_DEVSERVER_BINARY;
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// A line as the game's log writes it: time, level, module, text.
const std::regex kLogLine(R"(^ *[0-9]+\.[0-9]{3} (error|warning|info|debug) +[^ ]+ +.*$)");

// A usage error is one line on stderr that names what was wrong, exit status 2, nothing on stdout.
TEST(CommandLineProcess, UsageErrorsAreOneLineAndExitStatus2) {
    eng::test::TempDir dir;
    const std::string broken = dir.Write("broken.json", "{ \"hosts\": ");
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* named;
    } cases[] = {
        {kGame, {"--frames", "nan"}, {}, "strapgo: --frames takes a whole number"},
        {kGame, {"--frames", "2.9"}, {}, "--frames"},
        {kGame, {"--frames=1e30"}, {}, "--frames"},
        {kGame, {"--seed", "-1"}, {}, "--seed"},
        {kGame, {"--dt", "nan"}, {}, "--dt"},
        {kGame, {"--no-such-flag"}, {}, "--no-such-flag"},
        {kGame, {"--headless", "--settings", dir.str() + "/missing.json"}, {}, "--settings"},
        {kGame, {"--headless", "--settings=" + broken}, {}, "is not valid JSON"},
        {kGame, {"--headless"}, {"STRAPGO_SETTINGS=" + broken}, "STRAPGO_SETTINGS"},
        {kGame,
         {"--headless", "--data-dir", "/dev/null/saves"},
         {},
         "--data-dir /dev/null/saves cannot be created"},
        {kServer, {"--port", "70000"}, {}, "strapgo-devserver: --port takes a whole number from 0 to 65535"},
        {kServer, {"--threads=2.5"}, {}, "--threads"},
        {kServer, {}, {"DEVSERVER_PORT=http"}, "--port"},
        {kServer, {"--ad-mode", "sometimes"}, {}, "--ad-mode"},
        {kServer, {"--public-url", "javascript:alert(1)"}, {}, "--public-url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + testing::PrintToString(c.args) + " " + testing::PrintToString(c.env));
        const Finished f = RunProgram(c.program, c.args, {}, c.env);
        EXPECT_EQ(f.exitCode, 2);
        EXPECT_EQ(f.out, "");
        ASSERT_EQ(f.ErrLines().size(), 1u) << f.err;
        EXPECT_NE(f.err.find(c.named), std::string::npos) << f.err;
    }
}

// Both programs tell the same version, the one the build made; help and version print on stdout.
TEST(CommandLineProcess, VersionAndHelpComeFromOneSource) {
    const Finished game = RunProgram(kGame, {"--version"}, {}, {});
    const Finished server = RunProgram(kServer, {"--version"}, {}, {});
    EXPECT_EQ(game.exitCode, 0);
    EXPECT_EQ(server.exitCode, 0);
    const std::regex version(R"(^strapgo(-devserver)? ([0-9]+\.[0-9]+\.[0-9]+( \([A-Za-z0-9._+-]+\))?)\n$)");
    std::smatch g, s;
    ASSERT_TRUE(std::regex_match(game.out, g, version)) << game.out;
    ASSERT_TRUE(std::regex_match(server.out, s, version)) << server.out;
    EXPECT_EQ(g[2], s[2]);
    for (const std::string& program : {kGame, kServer}) {
        const Finished help = RunProgram(program, {"--help"}, {}, {});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_NE(help.out.find("Exit codes:"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("Environment:"), std::string::npos) << help.out;
    }
}

// With no display, a run asked for a window says so in one line and runs headless; SDL's own
// drivers never start, so neither do their complaints. Every line on stderr is a log line.
TEST(CommandLineProcess, WithoutADisplayTheGameSaysSoAndRunsHeadless) {
    eng::test::TempDir dir;
    const Finished f = RunProgram(kGame,
                                  {"--content", eng::test::SourceDir() + "/content", "--data-dir", dir.str(),
                                   "--frames", "5", "--offline"},
                                  kNoDisplay, {});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    std::vector<std::string> said;
    for (const std::string& line : f.ErrLines()) {
        EXPECT_TRUE(std::regex_match(line, kLogLine)) << "not a log line: " << line;
        if (line.find("strapgo: ") != std::string::npos) said.push_back(line.substr(line.find("strapgo: ")));
    }
    ASSERT_GE(said.size(), 2u) << f.err;
    EXPECT_EQ(said.front(),
              "strapgo: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless");
    EXPECT_NE(f.err.find("strapgo: running headless"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("running in a window"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("XDG_RUNTIME_DIR"), std::string::npos) << f.err;
}

// A windowed run that tries the real sound device (none on a test machine, usually): ALSA's probe
// lines stay out of stderr; at most the one line that says which driver plays.
TEST(CommandLineProcess, AWindowedRunWithoutASoundCardWritesOnlyLogLines) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    eng::test::TempDir dir;
    const Finished f = RunProgram(kGame,
                                  {"--content", eng::test::SourceDir() + "/content", "--data-dir", dir.str(),
                                   "--scene", "3", "--frames", "10", "--offline", "--dt", "0.0166667"},
                                  {}, {});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    for (const std::string& line : f.ErrLines())
        EXPECT_TRUE(std::regex_match(line, kLogLine)) << "not a log line: " << line;
    EXPECT_EQ(f.err.find("ALSA lib"), std::string::npos) << f.err;
}

// --log-level chooses what stderr and the --log file show; neither a pipe nor the file gets colour
// codes or rich-text tags; a --set of an unknown key is warned about by name.
TEST(CommandLineProcess, LogLevelFiltersAndFilesArePlainText) {
    eng::test::TempDir dir;
    const std::string content = eng::test::SourceDir() + "/content";
    struct Case {
        const char* level;
        std::vector<std::string> shown;  ///< the only levels allowed
    } cases[] = {
        {"error", {"error"}},
        {"warning", {"error", "warning"}},
        {"info", {"error", "warning", "info"}},
        {"debug", {"error", "warning", "info", "debug"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const std::string log = dir.str() + "/" + c.level + ".txt";
        const Finished f = RunProgram(kGame,
                                      {"--headless", "--fast", "--scene", "1", "--frames", "30", "--offline",
                                       "--content", content, "--data-dir", dir.str() + "/data", "--log", log,
                                       "--log-level", c.level, "--set", "audio.drvier=dummy"},
                                      {}, {});
        EXPECT_EQ(f.exitCode, 0) << f.err;
        const std::string file = eng::ReadWholeFile(log).value_or("");
        for (const std::string& text : {f.err, file}) {
            EXPECT_EQ(text.find('\x1b'), std::string::npos);
            EXPECT_EQ(text.find("<color="), std::string::npos);
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                std::smatch m;
                ASSERT_TRUE(std::regex_match(line, m, kLogLine)) << line;
                EXPECT_NE(std::find(c.shown.begin(), c.shown.end(), m[1].str()), c.shown.end()) << line;
            }
        }
        const bool warns = std::string(c.level) != "error";
        EXPECT_EQ(f.err.find("Settings: --set audio.drvier: no such setting") != std::string::npos, warns)
            << f.err;
        // The managers' lines, tags stripped, at info and below.
        EXPECT_EQ(file.find("[GameManager] ---> Status : ready") != std::string::npos, c.shown.size() >= 3)
            << file;
    }
}

}  // namespace
