#pragma once
// Shared set-up of the benchmarks: scratch folders and a quiet App with the platform service over
// them (benchmarks do not link the test kit, which brings GoogleTest).

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/App.h"
#include "engine/platform/Platform.h"

namespace bench {

/// A fresh folder under the system temp folder, removed with this object.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "strapgo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& str() const { return path_; }

private:
    std::string path_;
};

/// An App over `content` (empty settings) with a virtual clock, no log echo, and the platform
/// service keeping its data in `data`.
inline std::unique_ptr<eng::App> QuietApp(const ScratchDir& data, const ScratchDir& content,
                                          std::vector<std::string> overrides = {}) {
    std::ofstream(content.str() + "/settings.json") << "{}";
    eng::AppOptions ao;
    ao.contentDir = content.str();
    auto app = std::make_unique<eng::App>(ao);
    app->log.SetEcho(false);
    app->clock.MakeVirtual();
    eng::PlatformOptions po;
    po.dataDir = data.str();
    po.contentDir = content.str();
    po.environmentSettings = "";
    po.overrides = std::move(overrides);
    app->SetService(std::make_shared<eng::Platform>(po));
    return app;
}

}  // namespace bench
