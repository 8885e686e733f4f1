#pragma once
// The operating-system calls behind engine/platform. Desktop Linux implements them in
// desktop/DesktopHost.cpp; an Android build swaps in its own file (JNI) with the same functions.
// Nothing outside engine/platform includes this header.

#include <optional>
#include <string>
#include <vector>

namespace eng::host {

/// The per-user folder for this app's saved data, created by the OS layer; nullopt when unavailable.
std::optional<std::string> UserDataFolder(const std::string& org, const std::string& app);

/// The user's locale string ("zh_CN.UTF-8"); empty when none is set.
std::string SystemLocale();

/// Hands already checked http(s) URLs to the system's opener without waiting for it, and
/// collects openers that have finished (only its own children, never anyone else's).
class UrlOpener {
public:
    UrlOpener() = default;
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;
    /// False (and an error line) when the opener cannot be started.
    bool Open(const std::string& url);

private:
    void CollectFinished();
    std::vector<int> running_;
};

/// A medium-impact haptic pulse (desktop: a log line).
void HapticPulseMedium();

}  // namespace eng::host
