#pragma once
// The two data folders: persistent (per-user, writable, kept across runs) and packaged (the
// shipped content, read-only).

#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct PathsOptions {
    std::string dataDir;                 ///< --data-dir; empty: the OS per-user folder for org/app
    std::string contentDir = "content";  ///< --content
    std::string org = "TavoGames";
    std::string app = "StrapAndGo";
};

class Paths {
public:
    explicit Paths(PathsOptions options = {});

    /// The persistent folder, created on first use (no trailing slash). When the OS folder is not
    /// usable, "userdata" under the working folder is used (and logged); a --data-dir that cannot
    /// be created is kept (with an error line), so nothing is written to a folder nobody asked for.
    const std::string& PersistentDir() const;
    /// `name` inside the persistent folder; empty (and an error line) when `name` is absolute or
    /// climbs out with "..", so outside text cannot steer writes elsewhere.
    std::string PersistentPath(std::string_view name) const;

    /// The packaged content folder as given (not created: it ships with the app).
    const std::string& PackagedDir() const { return options_.contentDir; }
    /// `relative` inside the packaged folder; empty (and an error line) when it would leave it.
    std::string PackagedPath(std::string_view relative) const;
    /// Whole packaged file, or nullopt. Packaged reads go through here so that an app-package
    /// reader can replace it later.
    std::optional<std::string> ReadPackaged(std::string_view relative) const;

    /// True when `relative` names something inside a folder: not empty, not absolute, no ".."
    /// part, no NUL byte.
    static bool IsContainedRelative(std::string_view relative);

private:
    PathsOptions options_;
    mutable std::optional<std::string> persistent_;  // resolved on first use
};

}  // namespace eng
