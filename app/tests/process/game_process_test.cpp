// The game binary as the OS runs it: a quit signal ends a headless or a windowed run through the
// normal quit within a second, with exit status 0 and every saved file intact; a run killed
// outright in the middle of a burst of saves leaves saves the next launch reads; a failed script
// step ends the run at once with exit status 1 and one line naming the step.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/Files.h"
#include "engine/platform/PrefStore.h"
#include "engine/testkit/TestKit.h"
#include "game/core/DataManager.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef STRAPGO_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// An emulated or sanitized game starts and ends several times slower than the real one.
double QuitBudgetSeconds() {
    return kSanitized || std::getenv("STRAPGO_EMULATED") ? 5.0 : 1.0;
}

// A quit costs the game tens of milliseconds headless and a few hundred windowed (the window, the
// display connection and the sound device go); a machine running several times more work than it
// has cores stretches that past any budget, and the time then says nothing about the game.
void ExpectPromptQuit(double took, const std::string& context) {
    if (took < QuitBudgetSeconds()) return;
    double load = 0;
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    if (::getloadavg(&load, 1) == 1 && load > 2.0 * static_cast<double>(cores))
        GTEST_SKIP() << "the quit took " << took << " s with a load of " << load << " on " << cores
                     << " cores: too busy a machine to judge it";
    ADD_FAILURE() << "the quit took " << took << " s, more than " << QuitBudgetSeconds() << " s\n" << context;
}

// One run of the game binary; its stdout and stderr go to one file. Killed if it is still running
// when the test lets go of it.
/// A log line as the game writes it ("   1.234 warning sdk/core        TEXT") split up; a line that
/// is not a log line (the bot's table on stdout) is all text.
struct Written {
    std::string level, text;
};
Written SplitLogLine(const std::string& line) {
    static const std::regex kLogLine(R"(^ *[0-9]+\.[0-9]{3} (error|warning|info|debug) +[^ ]+ +(.*)$)");
    std::smatch m;
    if (std::regex_match(line, m, kLogLine)) return {m[1], m[2]};
    return {"", line};
}
std::string LogText(const std::string& line) {
    return SplitLogLine(line).text;
}

class GameProcess {
public:
    /// Start `argv` (GameCommand: the game and its arguments) in the test's environment plus
    /// `environment` ("NAME=value").
    GameProcess(std::vector<std::string> argv, std::string outputPath,
                std::vector<std::string> environment = {})
        : output_(std::move(outputPath)) {
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        std::vector<char*> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        for (std::string& e : environment) env.push_back(e.data());
        env.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // The game as a terminal or a service manager starts it: the quit signals at their
        // defaults and unblocked, whatever the test runner inherited (a shell's background job
        // has SIGINT ignored).
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, s);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        if (posix_spawn(&pid_, raw[0], &files, &attr, raw.data(), env.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&files);
    }
    ~GameProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }
    std::string Output() const { return eng::ReadWholeFile(output_).value_or(""); }

    /// Wait until the output holds a log line whose text starts with `prefix`; false once the
    /// game has ended or `seconds` passed.
    bool WaitForLine(const std::string& prefix, double seconds) {
        const auto start = Clock::now();
        while (SecondsSince(start) < seconds) {
            std::istringstream lines(Output());
            for (std::string line; std::getline(lines, line);)
                if (LogText(line).starts_with(prefix)) return true;
            if (Exited(0)) return false;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    /// The wait status once the game has ended, polling for up to `seconds`; nullopt while it runs.
    std::optional<int> Exited(double seconds) {
        const auto start = Clock::now();
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
                break;
            }
            if (SecondsSince(start) >= seconds) break;
            std::this_thread::sleep_for(2ms);
        }
        return status_;
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string ExitText(std::optional<int> status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
    return "wait status " + std::to_string(*status);
}

/// The texts of the lines of `output` that hold `text` (log lines without their time, level and
/// module; with `withLevel`, as "LEVEL TEXT").
std::vector<std::string> LinesHolding(const std::string& output, const std::string& text,
                                      bool withLevel = false) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(text) == std::string::npos) continue;
        const Written w = SplitLogLine(line);
        found.push_back(withLevel ? w.level + " " + w.text : w.text);
    }
    return found;
}

// A returning player: level 7, opened three times, consent given (so the boot goes straight on).
constexpr int kSeededLevel = 7;
constexpr int kSeededOpens = 3;

struct DataFolder {
    eng::test::TempDir dir;
    std::string path = dir.str() + "/data";

    DataFolder() {
        PlayerData record;
        std::string problem;
        const std::string packaged =
            eng::ReadWholeFile(eng::test::SourceDir() + "/content/playerData.json").value_or("");
        EXPECT_TRUE(DataManager::ParseRecord(packaged, record, problem)) << problem;
        record.level = kSeededLevel;
        record.openCount = kSeededOpens;
        record.firstOpen = false;
        dir.Write("data/playerData.json", eng::ToJson(record));
        dir.Write("data/prefs.json", R"({ "kestrel_consent": 1, "Tavo_TotalLevelsCompleted": 6 })");
    }

    /// Every file the game keeps reads back as the game reads it: the record and the preferences
    /// through their own readers, other JSON as JSON, the analytics log line by line; nothing was
    /// set aside as damaged. `wholeLines`: the analytics log ends on a complete line (a quit that
    /// ran its teardown; a killed run may stop in the middle of an append).
    void ExpectIntact(bool wholeLines) const {
        PlayerData record;
        std::string problem;
        auto save = eng::ReadWholeFile(path + "/playerData.json");
        ASSERT_TRUE(save) << "playerData.json is gone";
        EXPECT_TRUE(DataManager::ParseRecord(*save, record, problem)) << problem << "\n" << *save;
        EXPECT_GE(record.level, kSeededLevel) << "progress lost";
        auto prefs = eng::ReadWholeFile(path + "/prefs.json");
        ASSERT_TRUE(prefs) << "prefs.json is gone";
        std::map<std::string, eng::PrefStore::Value, std::less<>> values;
        std::vector<std::string> skipped;
        EXPECT_EQ(eng::PrefStore::ReadValues(*prefs, values, skipped), "") << *prefs;
        EXPECT_TRUE(skipped.empty());
        EXPECT_TRUE(values.contains("kestrel_consent")) << *prefs;
        for (const auto& entry : fs::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            EXPECT_EQ(name.find(".corrupt"), std::string::npos);
            if (!entry.is_regular_file()) continue;
            const std::string text = eng::ReadWholeFile(entry.path().string()).value_or("");
            if (name.ends_with(".json") || name == "EventCollection.txt") {
                EXPECT_TRUE(nlohmann::json::accept(text)) << text;
            } else if (name.ends_with(".jsonl")) {
                std::istringstream lines(text);
                std::string line;
                while (std::getline(lines, line)) {
                    if (wholeLines || !lines.eof()) {
                        EXPECT_TRUE(nlohmann::json::accept(line)) << line;
                    }
                }
                if (wholeLines) {
                    EXPECT_TRUE(text.empty() || text.back() == '\n');
                }
            }
        }
    }

    PlayerData Record() const {
        PlayerData record;
        std::string problem;
        DataManager::ParseRecord(eng::ReadWholeFile(path + "/playerData.json").value_or(""), record, problem);
        return record;
    }
};

/// The game binary on `data` with `extra` arguments, as a command line to start.
std::vector<std::string> GameCommand(const DataFolder& data, const std::vector<std::string>& extra) {
    std::vector<std::string> argv;
    // The runner is empty, or the emulator of a cross build (qemu-aarch64).
    if (std::string runner = STRAPGO_GAME_RUNNER; !runner.empty()) argv.push_back(runner);
    argv.insert(argv.end(), {STRAPGO_GAME_BINARY, "--content", eng::test::SourceDir() + "/content",
                             "--data-dir", data.path, "--seed", "7"});
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

// ---- quit signals ------------------------------------------------------------------------------

struct QuitCase {
    bool windowed;
    int signal;
    const char* name;
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << (c.windowed ? "windowed, " : "headless, ") << c.name;
}

class QuitSignal : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitSignal, EndsTheRunWithinASecondAndKeepsTheSaves) {
    const QuitCase& c = GetParam();
    std::vector<std::string> mode = {"--headless"};
    if (c.windowed) {
        if (!std::getenv("DISPLAY")) {
            const char* required = std::getenv("STRAPGO_REQUIRE_DISPLAY");
            if (required && std::string(required) == "1")
                FAIL() << "STRAPGO_REQUIRE_DISPLAY=1 but no DISPLAY";
            GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        }
        mode = {"--set", "audio.driver=dummy"};
    }
    DataFolder data;
    // The bot plays on its own, so saves are being written when the signal comes.
    mode.insert(mode.end(), {"--autoplay", "--levels", "50", "--seconds", "120"});
    GameProcess game(GameCommand(data, mode), data.dir.str() + "/out.txt");
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.WaitForLine("strapgo: running", 60)) << game.Output();
    // Into the first level: the launch is counted and saved by then.
    const auto settle = Clock::now();
    while (data.Record().openCount == kSeededOpens && SecondsSince(settle) < 20)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(500ms);

    const auto sent = Clock::now();
    game.Signal(c.signal);
    const std::optional<int> status = game.Exited(30);
    const double took = SecondsSince(sent);
    const std::string out = game.Output();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitText(status) << "\n" << out;
    ExpectPromptQuit(took, out);
    EXPECT_EQ(LinesHolding(out, "received; quitting"),
              std::vector<std::string>{std::string("strapgo: ") + c.name + " received; quitting"});
    data.ExpectIntact(true);
    EXPECT_EQ(data.Record().openCount, kSeededOpens + 1);
}

std::string QuitCaseName(const ::testing::TestParamInfo<QuitCase>& info) {
    return std::string(info.param.windowed ? "Windowed" : "Headless") + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, QuitSignal,
    ::testing::Values(QuitCase{false, SIGTERM, "SIGTERM"}, QuitCase{false, SIGINT, "SIGINT"},
                      QuitCase{false, SIGHUP, "SIGHUP"}, QuitCase{true, SIGTERM, "SIGTERM"},
                      QuitCase{true, SIGINT, "SIGINT"}, QuitCase{true, SIGHUP, "SIGHUP"}),
    QuitCaseName);

// A signal the game was started with ignored (nohup's SIGHUP) stays ignored; the others still quit.
TEST(QuitSignalIgnored, AnInheritedIgnoreIsKept) {
    DataFolder data;
    std::vector<std::string> command = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};
    for (std::string& a : GameCommand(data, {"--headless", "--seconds", "120"}))
        command.push_back(std::move(a));
    GameProcess game(std::move(command), data.dir.str() + "/out.txt");
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.WaitForLine("strapgo: running", 60)) << game.Output();
    game.Signal(SIGHUP);
    EXPECT_FALSE(game.Exited(1.5)) << ExitText(game.Exited(0));
    game.Signal(SIGTERM);
    const auto status = game.Exited(30);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitText(status);
    EXPECT_EQ(LinesHolding(game.Output(), "received; quitting"),
              std::vector<std::string>{"strapgo: SIGTERM received; quitting"});
}

// A quit comes through while the studio's hosts keep every request waiting: one that accepts the
// connection and never answers, and one whose name never resolves.
class QuitWhileWaiting : public ::testing::TestWithParam<const char*> {};

TEST_P(QuitWhileWaiting, OnTheNetworkStillEndsWithinASecond) {
    const std::string how = GetParam();
    DataFolder data;
    std::vector<std::string> environment;
    std::string host;
    struct Socket {
        int fd = -1;
        ~Socket() {
            if (fd >= 0) ::close(fd);
        }
    } listening;
    int& listener = listening.fd;
    const std::string seen = data.dir.str() + "/lookup-seen";
    if (how == "NoAnswer") {
        // Connections complete in the kernel's backlog; nothing ever reads or answers them.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 64), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        host = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    } else {
        if (kSanitized || std::getenv("STRAPGO_EMULATED"))
            GTEST_SKIP()
                << "the lookup is made slow by a preloaded library, which a sanitized or emulated game "
                   "cannot take";
        environment = {std::string("LD_PRELOAD=") + STRAPGO_SLOW_LOOKUP, "STRAPGO_SLOW_LOOKUP_SEEN=" + seen};
        host = "http://studio.slow-lookup.test:8765";
    }
    std::vector<std::string> args = {"--headless", "--seconds", "120"};
    for (const char* name :
         {"eventCollection", "revenueCollection", "houseAds", "reverseGeocode", "remoteConfig"})
        args.insert(args.end(), {"--set", std::string("hosts.") + name + "=" + host});
    GameProcess game(GameCommand(data, args), data.dir.str() + "/out.txt", environment);
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.WaitForLine("strapgo: running", 60)) << game.Output();
    // Wait until a request is under way: a connection waits in the backlog, or a lookup began.
    const auto start = Clock::now();
    for (;;) {
        if (listener >= 0) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 0) == 1) break;
        } else if (fs::exists(seen)) {
            break;
        }
        ASSERT_LT(SecondsSince(start), 20) << "no request was made\n" << game.Output();
        std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(300ms);

    const auto sent = Clock::now();
    game.Signal(SIGTERM);
    const auto status = game.Exited(90);
    const double took = SecondsSince(sent);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ExitText(status);
    ExpectPromptQuit(took, game.Output());
}

INSTANTIATE_TEST_SUITE_P(Hosts, QuitWhileWaiting, ::testing::Values("NoAnswer", "NoLookup"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---- a run killed while it saves ---------------------------------------------------------------

// The bot playing fast and collecting every gift saves the record and the preferences many times a
// second; a kill at any moment of that leaves files the next launch reads.
TEST(KilledRun, InTheMiddleOfASaveBurstLeavesReadableSaves) {
    const struct {
        int rewrites;  ///< of the record seen before the kill
        std::chrono::microseconds after;
    } kills[] = {{1, 0us}, {2, 300us}, {3, 0us}, {5, 1000us}, {8, 0us}};
    for (const auto& kill : kills) {
        SCOPED_TRACE("killed after " + std::to_string(kill.rewrites) + " saves");
        DataFolder data;
        GameProcess game(GameCommand(data, {"--headless", "--fast", "--autoplay", "--bot-collect", "--levels",
                                            "12", "--seconds", "600"}),
                         data.dir.str() + "/out.txt");
        ASSERT_TRUE(game.started());
        // Each save puts a new file under the name: another inode or modification time.
        const std::string record = data.path + "/playerData.json";
        auto identity = [&record] {
            struct stat st {};
            ::stat(record.c_str(), &st);
            return std::pair(st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec);
        };
        auto last = identity();
        const auto start = Clock::now();
        for (int seen = 0; seen < kill.rewrites;) {
            if (auto now = identity(); now != last) {
                last = now;
                ++seen;
                continue;
            }
            ASSERT_FALSE(game.Exited(0)) << "the game ended after " << seen << " saves\n" << game.Output();
            ASSERT_LT(SecondsSince(start), 60) << game.Output();
            std::this_thread::sleep_for(100us);
        }
        std::this_thread::sleep_for(kill.after);
        game.Signal(SIGKILL);
        const auto status = game.Exited(10);
        ASSERT_TRUE(status && WIFSIGNALED(*status)) << ExitText(status);
        data.ExpectIntact(false);
        const int left = data.Record().level;
        if (kill.rewrites == 8) {
            EXPECT_GT(left, kSeededLevel) << "no level was won and saved before the kill";
        }

        // The next launch reads what was left without calling it damaged, and plays on from it.
        GameProcess next(GameCommand(data, {"--headless", "--fast", "--scene", "1", "--frames", "30"}),
                         data.dir.str() + "/next.txt");
        const auto nextStatus = next.Exited(60);
        EXPECT_TRUE(nextStatus && WIFEXITED(*nextStatus) && WEXITSTATUS(*nextStatus) == 0)
            << ExitText(nextStatus);
        const std::string said = next.Output();
        EXPECT_EQ(LinesHolding(said, "Returning User").size(), 1u) << said;
        EXPECT_TRUE(LinesHolding(said, "DataManager:").empty()) << said;
        EXPECT_TRUE(LinesHolding(said, "Prefs:").empty()) << said;
        EXPECT_GE(data.Record().level, left);
        data.ExpectIntact(true);
    }
}

// ---- failed script steps -----------------------------------------------------------------------

struct ScriptCase {
    const char* name;
    const char* steps;
    const char* logged;  ///< the one line naming the failed step
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedScriptStep : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FailedScriptStep, EndsTheRunAtOnceWithExitStatus1) {
    const ScriptCase& c = GetParam();
    DataFolder data;
    const std::string script = data.dir.Write("script.json", std::string(R"({ "steps": )") + c.steps + " }");
    // Paced to the real clock: had the run gone on to --seconds, it would take a minute.
    GameProcess game(GameCommand(data, {"--headless", "--seconds", "60", "--script", script}),
                     data.dir.str() + "/out.txt");
    ASSERT_TRUE(game.started());
    const auto start = Clock::now();
    const auto status = game.Exited(90);
    const double took = SecondsSince(start);
    const std::string out = game.Output();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << ExitText(status) << "\n" << out;
    EXPECT_EQ(LinesHolding(out, "Script: step", true), std::vector<std::string>{c.logged}) << out;
    // Start-up, the script's own waits, and the teardown; nowhere near the minute.
    EXPECT_LT(took, 15 * QuitBudgetSeconds()) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedScriptStep,
    ::testing::Values(
        ScriptCase{"WaitForTimesOut",
                   R"([ { "wait": 0.5 }, { "waitFor": "Nowhere/Panel", "timeout": 1 }, { "key": "W" } ])",
                   R"(error Script: step 2: waitFor "Nowhere/Panel" timed out)"},
        ScriptCase{"TapOnAMissingObject",
                   R"([ { "wait": 0.5 }, { "tap": "Level/NoSuchBelt/End" }, { "key": "W" } ])",
                   R"(error Script: step 2: tap target not found: "Level/NoSuchBelt/End")"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
