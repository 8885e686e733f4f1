/*
 * Sets up what tests run on: environment switches, a self-deleting temporary folder, a headless
 * App with a virtual clock that is stepped frame by frame, and a list of ways to make a file
 * unreadable.
 */
#include "engine/testkit/TestKit.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>

namespace eng::test {

std::string SourceDir() {
    // A variable that is set but empty counts as unset.
    if (const char* s = std::getenv("STRAPGO_SOURCE"); s && *s) return s;
    return std::filesystem::current_path().string();
}

bool WantGles() {
    const char* g = std::getenv("STRAPGO_GL");
    return g && std::string_view(g) == "es";
}

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("strapgo-test-" + std::to_string(rd()) + std::to_string(i));
        std::error_code ec;
        // True means the folder was newly made, so one that already exists is not adopted and
        // another name is tried.
        if (std::filesystem::create_directories(p, ec)) {
            path_ = p;
            return;
        }
    }
    path_ = base;
}

TempDir::~TempDir() {
    std::error_code ec;
    // After a hundred failed tries path_ is the shared temp folder itself, which must not be
    // deleted. The error code keeps the destructor from throwing.
    if (path_ != std::filesystem::temp_directory_path()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& text) const {
    auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
    return full.string();
}

TestApp::TestApp(TestAppOptions options) {
    AppOptions o;
    o.contentDir = options.contentDir.empty() ? SourceDir() + "/content" : options.contentDir;
    o.seed = options.seed;
    o.headless = true;
    app_ = std::make_unique<App>(o);
    app_->log.SetCapture(true);
    app_->log.SetEcho(options.echoLog);
    app_->clock.MakeVirtual();
}

TestApp::~TestApp() = default;

void TestApp::RunSeconds(double seconds) {
    // The small slack absorbs rounding in the summed frame times, which could otherwise cost one
    // extra frame.
    double end = app_->time.unscaledTime + seconds - 1e-9;
    while (app_->time.unscaledTime < end) Frame();
}

bool TestApp::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
    double end = app_->time.unscaledTime + maxSeconds;
    // Tested before the first frame, so a condition that already holds runs no frames.
    while (!pred()) {
        if (app_->time.unscaledTime >= end) return false;
        Frame();
    }
    return true;
}

std::vector<UnreadableFile> UnreadableFiles(const std::string& contents) {
    namespace fs = std::filesystem;
    std::vector<UnreadableFile> cases = {
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "is a folder, not a file"},
        {"read error", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
         "cannot be read"},
    };
    if (::getuid() != 0)
        cases.push_back({"no permission",
                         [contents](const std::string& p) {
                             // The temporary stream closes at the end of this statement, so the
                             // contents are written before the permissions go.
                             std::ofstream(p) << contents;
                             fs::permissions(p, fs::perms::none);
                         },
                         "cannot be read"});
    return cases;
}

}  // namespace eng::test
