// Desktop Linux host: SDL for the per-user folder, POSIX environment for the locale, xdg-open for
// URLs. Supports: one detached opener per URL, started without a shell. Does not: report whether
// a browser actually opened (xdg-open runs on its own), vibrate.

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Host.h"

extern char** environ;

namespace eng::host {

std::optional<std::string> UserDataFolder(const std::string& org, const std::string& app) {
    struct SdlFree {
        void operator()(char* p) const { SDL_free(p); }
    };
    std::unique_ptr<char, SdlFree> path(SDL_GetPrefPath(org.c_str(), app.c_str()));
    if (!path) {
        LogWarning(std::string("Paths: SDL_GetPrefPath failed: ") + SDL_GetError());
        return std::nullopt;
    }
    std::string out(path.get());
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string SystemLocale() {
    // POSIX precedence for message language: LC_ALL, then LC_MESSAGES, then LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

UrlOpener::~UrlOpener() {
    CollectFinished();
}

void UrlOpener::CollectFinished() {
    std::erase_if(running_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool UrlOpener::Open(const std::string& url) {
    // Openers of earlier calls have usually finished; collect them so they do not linger as zombies.
    CollectFinished();
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        LogError("OpenURL: cannot start xdg-open: " + std::system_category().message(err));
        return false;
    }
    running_.push_back(pid);
    return true;
}

void HapticPulseMedium() {
    LogMessage("Haptic: medium");
}

}  // namespace eng::host
