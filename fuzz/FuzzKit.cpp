#include "fuzz/FuzzKit.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "engine/platform/Platform.h"

namespace fuzz {

namespace {

/// Owns the scratch folder; removed when the fuzzing process exits normally.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        // Memory-backed where there is one: the stores sync every write, which on a disk would
        // cut a fuzzer to tens of runs a second. TMPDIR still wins when set.
        std::error_code ec;
        std::filesystem::path base =
            std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec)
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        std::string pattern = (base / "strapgo-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("fuzz: cannot make a scratch folder");
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

}  // namespace

std::string SourceDir() {
    if (const char* s = std::getenv("STRAPGO_SOURCE")) return s;
    return STRAPGO_SOURCE_DIR;
}

const std::filesystem::path& Scratch() {
    static ScratchFolder folder;  // harness state: one per fuzzing process, never game state
    return folder.path;
}

void Empty(const std::filesystem::path& dir) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

void WriteFile(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::unique_ptr<eng::App> QuietApp(const std::string& contentDir) {
    eng::AppOptions o;
    o.contentDir = contentDir;
    o.headless = true;
    auto app = std::make_unique<eng::App>(o);
    app->log.SetEcho(false);
    app->log.SetCapture(false);
    app->clock.MakeVirtual();
    return app;
}

std::unique_ptr<eng::App> QuietAppWithPlatform(const std::string& contentDir, const std::string& dataDir) {
    auto app = QuietApp(contentDir);
    eng::PlatformOptions po;
    po.dataDir = dataDir;
    po.contentDir = contentDir;
    po.environmentSettings = "";
    po.offline = true;
    app->SetService(std::make_shared<eng::Platform>(po));
    return app;
}

}  // namespace fuzz
