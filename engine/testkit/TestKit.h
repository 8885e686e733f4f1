#pragma once
// Test helpers: a fresh App per test with its log captured, frame stepping on a fixed frame time,
// and temporary folders that clean up after themselves.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"

namespace eng::test {

/// The repository's top folder (tests run from it under CTest; STRAPGO_SOURCE overrides).
std::string SourceDir();
/// True when windowed tests should draw through OpenGL ES 3.0 (STRAPGO_GL=es, set by the second,
/// "gles."-prefixed registration of the screenshot tests).
bool WantGles();

/// A folder under the system temp folder, removed with this object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    /// Write `text` to `relative` inside the folder (creating folders); returns the full path.
    std::string Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path path_;
};

struct TestAppOptions {
    std::string contentDir;  // "" = the repository's content/
    uint64_t seed = 12345;
    bool echoLog = false;
};

/// An App with a captured log and a virtual wall clock, stepped at `dt` per frame.
class TestApp {
public:
    explicit TestApp(TestAppOptions options = {});
    ~TestApp();
    App& app() { return *app_; }
    App* operator->() { return app_.get(); }

    double dt = 1.0 / 60.0;
    void Frame() { app_->RunFrame(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// Run frames until `seconds` of real (unscaled) time have passed.
    void RunSeconds(double seconds);
    /// Run frames until `pred` holds or `maxSeconds` pass; returns whether it held.
    bool RunUntil(const std::function<bool()>& pred, double maxSeconds = 10);

private:
    std::unique_ptr<App> app_;
};

/// Ways a file that exists can fail to read, each with the words its error line should use. As
/// root every permission bit reads, so the failures are ones root meets too: a folder in the
/// file's place (EISDIR) and a link to /proc/self/mem, whose first page is unmapped (EIO); a
/// mode-000 file holding `contents` is added when not running as root.
struct UnreadableFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* said;
};
std::vector<UnreadableFile> UnreadableFiles(const std::string& contents);

}  // namespace eng::test
