#pragma once
// A test App with the network and the main-thread dispatcher added as systems, pumped against
// the real clock (replies come from real sockets, so virtual frames alone would outrun them).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Json.h"
#include "engine/net/Http.h"
#include "engine/testkit/TestKit.h"
#include "services/Dispatcher.h"

namespace svctest {

class ServiceApp {
public:
    explicit ServiceApp(eng::HttpOptions http = Fast())
        : http(app->AddSystem(std::make_unique<eng::Http>(http))),
          dispatcher(app->AddSystem(std::make_unique<svc::Dispatcher>())) {}

    static eng::HttpOptions Fast() {
        eng::HttpOptions o;
        o.connectTimeoutSeconds = 2;
        o.timeoutSeconds = 5;
        return o;
    }

    /// Frames until `pred` holds or `realSeconds` pass; whether it held.
    bool PumpUntil(const std::function<bool()>& pred, double realSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            app.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// Frames until no request is open and nothing waits for the main thread.
    bool Settle(double realSeconds = 10) {
        bool ok =
            PumpUntil([&] { return http.PendingCount() == 0 && dispatcher.QueuedCount() == 0; }, realSeconds);
        app.Frame();
        return ok;
    }

    eng::test::TestApp app;
    eng::Http& http;
    svc::Dispatcher& dispatcher;
};

inline std::vector<eng::Json> ReadJsonLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<eng::Json> out;
    std::string line;
    while (std::getline(in, line)) {
        auto j = eng::ParseJson(line);
        EXPECT_TRUE(j.has_value()) << "not JSON: " << line;
        if (j) out.push_back(*j);
    }
    return out;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace svctest
