/*
 * Turns relative names into paths under a writable persistent folder or the packaged content
 * folder. Both path builders pass the name through the same containment check first and return an
 * empty string on refusal, which callers must test before use. The persistent folder is chosen on
 * the first request and then stays the same for the life of the object.
 */
#include "engine/platform/Paths.h"

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Host.h"

namespace eng {

// Trailing slashes go because the path builders add their own, so "/data//" becomes "/data".
// Stopping at one character keeps the root "/" intact.
Paths::Paths(PathsOptions options) : options_(std::move(options)) {
    while (options_.dataDir.size() > 1 && options_.dataDir.back() == '/') options_.dataDir.pop_back();
    while (options_.contentDir.size() > 1 && options_.contentDir.back() == '/')
        options_.contentDir.pop_back();
    // With an empty folder, "a.json" would become "/a.json" at the file system root.
    if (options_.contentDir.empty()) options_.contentDir.assign(1, '.');
}

const std::string& Paths::PersistentDir() const {
    if (!persistent_) {
        std::string dir = options_.dataDir;
        if (!dir.empty()) {
            // An explicit folder is never swapped for another one behind the caller's back: saves
            // there fail, each with an error line (the game refuses such a --data-dir at start).
            if (!EnsureDirectory(dir)) LogError("Paths: persistent folder " + dir + " cannot be created");
        } else {
            dir = host::UserDataFolder(options_.org, options_.app).value_or("");
            if (dir.empty() || !EnsureDirectory(dir)) {
                LogWarning("Paths: no usable persistent folder" +
                           (dir.empty() ? std::string() : " at " + dir) + "; using ./userdata");
                dir = "userdata";
                EnsureDirectory(dir);
            }
        }
        // Stored even when creation failed, so later calls retry this folder and never switch to
        // another.
        persistent_ = std::move(dir);
    } else {
        // Someone may have removed it while we run; saving must still find a folder.
        EnsureDirectory(*persistent_);
    }
    return *persistent_;
}

bool Paths::IsContainedRelative(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos)
        return false;
    // Compares whole parts between slashes: "a/../b" yields "a", then "..", and is refused, while
    // "a..b" is one harmless part and passes.
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string Paths::PersistentPath(std::string_view name) const {
    if (!IsContainedRelative(name)) {
        LogError("Paths: refused persistent file name \"" + LogSafe(name) + "\"");
        return {};
    }
    return PersistentDir() + "/" + std::string(name);
}

std::string Paths::PackagedPath(std::string_view relative) const {
    if (!IsContainedRelative(relative)) {
        LogError("Paths: refused packaged file name \"" + LogSafe(relative) + "\"");
        return {};
    }
    return options_.contentDir + "/" + std::string(relative);
}

std::optional<std::string> Paths::ReadPackaged(std::string_view relative) const {
    std::string path = PackagedPath(relative);
    // Already logged by PackagedPath.
    if (path.empty()) return std::nullopt;
    return ReadWholeFile(path);
}

}  // namespace eng
