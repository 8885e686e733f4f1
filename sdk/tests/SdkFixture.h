#pragma once
// A fresh App with the platform (temporary data folder, repository content, settings overrides)
// and, when asked, the HTTP system; frame stepping bounded by the wall clock for network tests.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"
#include "engine/platform/Platform.h"
#include "engine/testkit/TestKit.h"

namespace sdktest {

struct SdkApp {
    eng::test::TestApp t;
    eng::test::TempDir data;
    eng::Platform* platform = nullptr;
    eng::Http* http = nullptr;

    /// `overrides` are "dotted.key=value" settings layered over the content's settings.json;
    /// `contentDir` "" is the repository's content folder.
    explicit SdkApp(std::vector<std::string> overrides = {}, bool withHttp = true,
                    std::string contentDir = "")
        : t(eng::test::TestAppOptions{.contentDir = contentDir}) {
        eng::PlatformOptions o;
        o.dataDir = data.str();
        o.contentDir = contentDir.empty() ? eng::test::SourceDir() + "/content" : contentDir;
        o.environmentSettings = "";
        o.overrides = std::move(overrides);
        platform = &t->SetService(std::make_shared<eng::Platform>(o));
        if (withHttp) {
            eng::HttpOptions h;
            h.connectTimeoutSeconds = 2;
            h.timeoutSeconds = 5;
            http = &t->AddSystem(std::make_unique<eng::Http>(h));
        }
    }

    eng::App& app() { return t.app(); }

    /// Frames (with short sleeps, so transfers make progress) until `pred` holds or `wallSeconds`
    /// of real time have passed. Returns whether it held.
    bool RunUntil(const std::function<bool()>& pred, double wallSeconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            t.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    /// Frames for `wallSeconds` of real time (to show that nothing more happens).
    void Settle(double wallSeconds = 0.2) {
        RunUntil([] { return false; }, wallSeconds);
    }

    /// Every captured log line, one per line (for failure messages).
    std::string LogText() {
        std::string out;
        for (auto& line : t->log.Lines()) out += line.text + "\n";
        return out;
    }

    /// Set the App's UTC clock to `utcSeconds` (it moves on by the frame time afterwards).
    void SetUtc(double utcSeconds) { t->clock.Move(utcSeconds - t->clock.UtcSeconds()); }
};

}  // namespace sdktest
