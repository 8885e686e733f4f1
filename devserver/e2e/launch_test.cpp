// `make run` as a developer meets it: scripts/run-with-devserver.sh starts the dev server with the
// shipped remote document, then the game; run headless here with an input script for the player.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "devserver/tests/StoreFixture.h"

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Launch {
    int exitCode = -1;
    std::string out, err, log;
};

/// scripts/run-with-devserver.sh with the dev server's store and state in `dir`, the game headless.
Launch RunLauncher(const devtest::TempDir& dir, const std::string& port, const std::string& gameArgs) {
    std::string cmd = "DEVSERVER_PORT=" + port + " DEVSERVER_STORE='" + dir.Path("events.sqlite") +
                      "' DEVSERVER_STATE='" + dir.Path("state") + "' DEVSERVER_LOG='" +
                      dir.Path("devserver.log") + "' bash scripts/run-with-devserver.sh '" +
                      STRAPGO_BUILD_DIR + "' --headless --fast --data-dir '" + dir.Path("data") +
                      "' --log '" + dir.Path("game.log") + "' " + gameArgs + " > '" + dir.Path("out.txt") +
                      "' 2> '" + dir.Path("err.txt") + "'";
    int status = std::system(cmd.c_str());
    Launch l;
    l.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    l.out = Slurp(dir.Path("out.txt"));
    l.err = Slurp(dir.Path("err.txt"));
    l.log = Slurp(dir.Path("game.log"));
    return l;
}

bool Emulated() {
    return std::string(STRAPGO_GAME_RUNNER).size() > 0;
}

TEST(LaunchRun, MakeRunShowsTheLevelMapWithTheShippedRemoteDocument) {
    if (Emulated()) GTEST_SKIP() << "the launcher runs the host's binaries";
    // The README promises the level map after the consent panel; the shipped document is what
    // makes it so.
    auto shipped = nlohmann::json::parse(Slurp(STRAPGO_DEVSERVER_DIR "/remote-config.json"), nullptr, false);
    ASSERT_TRUE(shipped.is_object());
    EXPECT_EQ(shipped.value("overworld_on_off", ""), "1") << "make run would show no level map";

    devtest::TempDir dir;
    // A first launch: consent on its panel, then the map (every panel is active for a moment while
    // the game scene loads, so first let it settle), its play button, and level 1 behind it.
    std::ofstream(dir.Path("script.json")) << R"({ "steps": [
        { "waitFor": "TavoCore/GDPRPanel/Panel", "active": true, "timeout": 60 },
        { "tap": "TavoCore/GDPRPanel/Panel/ConsentBox" }, { "wait": 0.2 },
        { "tap": "TavoCore/GDPRPanel/Panel/OkButton" },
        { "wait": 5 },
        { "waitFor": "Canvas/OverworldPanel/PlayButton", "active": true, "timeout": 5 },
        { "waitFor": "Canvas/InGamePanel", "active": false, "timeout": 5 },
        { "wait": 1 },
        { "tap": "Canvas/OverworldPanel/PlayButton" },
        { "waitFor": "Canvas/InGamePanel", "active": true, "timeout": 30 },
        { "waitFor": "Canvas/OverworldPanel", "active": false, "timeout": 30 },
        { "quit": true } ] })";
    Launch l = RunLauncher(dir, "0", "--seconds 240 --script '" + dir.Path("script.json") + "'");
    EXPECT_EQ(l.exitCode, 0) << l.err << "\n" << l.log.substr(l.log.size() > 4000 ? l.log.size() - 4000 : 0);
    EXPECT_NE(l.out.find("run: dev server on http://127.0.0.1:"), std::string::npos) << l.out;
    EXPECT_NE(l.log.find("overworld_on_off -> 1"), std::string::npos) << "the remote value did not arrive";
    EXPECT_NE(l.log.find("Script: done"), std::string::npos)
        << "the level map did not show, or its play button led nowhere";
    EXPECT_NE(l.log.find("level_01_started"), std::string::npos);
    // The dashboard's copy of the document was made from the shipped one.
    EXPECT_EQ(nlohmann::json::parse(Slurp(dir.Path("state/remote-config.json")), nullptr, false)
                  .value("overworld_on_off", ""),
              "1");
}

TEST(LaunchRun, APortAnotherProgramHoldsStopsTheLaunchWithAClearMessage) {
    if (Emulated()) GTEST_SKIP() << "the launcher runs the host's binaries";
    // Another program listening (not a dev server): the launcher must not point the game at it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    devtest::TempDir dir;
    Launch l = RunLauncher(dir, std::to_string(ntohs(a.sin_port)), "--frames 1");
    ::close(fd);
    EXPECT_NE(l.exitCode, 0);
    EXPECT_NE(l.err.find("is taken by another program"), std::string::npos) << l.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("game.log"))) << "the game was started anyway";
}

}  // namespace
