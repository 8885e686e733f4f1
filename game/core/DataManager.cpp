/*
 * Keeps the player's record in memory and rewrites its JSON file whole whenever a setter changes
 * it. Awake starts the load, which parses an existing file or creates a missing one from the
 * packaged default, then raises isReady. Init separately starts WaitInit, which waits for that
 * flag, counts the launch, stamps the version and raises isDataReady for the rest of the game.
 * When the file cannot be read, or is damaged and cannot be copied aside, saveHeld_ stops SaveData
 * from replacing it.
 */
#include "game/core/DataManager.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/net/Http.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"

namespace {

std::string PersistentFolder(eng::App& app) {
    if (auto* p = app.GetService<eng::Platform>()) return p->paths.PersistentDir();
    app.log.Warning("DataManager: no platform service; saving in the working folder");
    return ".";
}

std::string PackagedFolder(eng::App& app) {
    if (auto* p = app.GetService<eng::Platform>()) return p->paths.PackagedDir();
    return app.options().contentDir;
}

/// The record a first launch starts from when no packaged default can be read.
PlayerData FreshRecord() {
    PlayerData d;
    d.level = 1;
    d.currentRandomLevel = 0;
    d.firstOpen = false;
    return d;
}

/// Counters stay at the largest int rather than overflow.
int SaturatedIncrement(int count) {
    return count < std::numeric_limits<int>::max() ? count + 1 : count;
}

}  // namespace

// Parses into a copy, so on failure the caller's record is untouched and only the problem text is
// set. DefaultRecord relies on this to fall back to its fresh record.
bool DataManager::ParseRecord(std::string_view text, PlayerData& record, std::string& problem) {
    PlayerData read = record;
    if (!eng::FromJsonStrict(text, read, problem)) return false;
    // Levels are 1-based; anything lower would send the level arithmetic out of range.
    if (read.level < 1) {
        problem = "level: " + std::to_string(read.level) + " is below 1";
        return false;
    }
    record = std::move(read);
    return true;
}

int DataManager::NextLevel(int level) {
    return SaturatedIncrement(level);
}

void DataManager::Awake() {
    Singleton<DataManager>::Awake();
    if (!IsInstance()) return;  // a second copy must not read or write the player's file
    StartRoutine(LoadGameDataAsync());
}

// Does not load anything itself: it waits for the load begun in Awake, and isDataReady follows
// some frames later.
void DataManager::Init() {
    StartRoutine(WaitInit(nullptr));
}

void DataManager::LoadGameData() {
    StartRoutine(LoadGameDataAsync());
}

eng::Routine DataManager::LoadGameDataAsync() {
    filePath = PersistentFolder(app()) + "/" + originName;
    sourcePath = (std::filesystem::path(PackagedFolder(app())) / originName).string();
    // A new load lifts an earlier hold, since the file is about to be judged again.
    saveHeld_ = false;
    heldSaveReported_ = false;
    eng::RemoveStaleTempFiles(filePath);  // left by a run killed while it saved
    std::error_code error;
    std::optional<std::string> text = eng::ReadWholeFile(filePath, error);
    // Only a file that is definitely absent counts as a first launch. Other read errors take the
    // else branch, where the file is held rather than replaced by a new record.
    if (!text && error == std::errc::no_such_file_or_directory) {
        app().log.Message("File is not Exist");
        // Runs as a routine of its own that is not awaited here, so it raises isReady itself when
        // it ends.
        StartRoutine(GetDataForAndroid());
    } else {
        app().log.Message("File Exists");
        // Must finish before DefaultRecord, which parses the text this leaves in result.
        co_await ReadDefault();
        PlayerData defaults = DefaultRecord();
        if (!text) {
            std::error_code ec;
            bool folder = std::filesystem::is_directory(filePath, ec);
            HoldSave(folder ? "is a folder, not a file" : "cannot be read (" + error.message() + ")",
                     defaults);
        } else {
            ParseInto(*text, defaults);
        }
        isReady = true;
    }
    co_await eng::NextFrame();
}

// Reports failure by leaving result empty, so callers need no separate error path.
eng::Routine DataManager::ReadDefault() {
    result.clear();
    if (sourcePath.find("://") != std::string::npos) {
        // Packaged data inside an app package has to be fetched.
        eng::Http* http = app().GetSystem<eng::Http>();
        if (!http) {
            app().log.Warning("DataManager: no network client to fetch " + sourcePath);
            co_return;
        }
        // A named awaiter: GCC 12 mishandles temporaries inside a co_await expression.
        eng::HttpAwaiter wait(http->Get(sourcePath));
        eng::HttpResponse r = co_await wait;
        if (r.ok())
            result = r.body;
        else
            app().log.Warning("DataManager: packaged player data could not be fetched: " + r.error);
        co_return;
    }
    auto text = eng::ReadWholeFile(sourcePath);
    if (!text)
        app().log.Warning("DataManager: packaged player data \"" + sourcePath + "\" could not be read");
    result = text.value_or(std::string());
}

// Yields a usable record in every case; fromPackage tells the caller whether it came from the
// packaged text or from the built-in values.
PlayerData DataManager::DefaultRecord(bool* fromPackage) {
    PlayerData parsed = FreshRecord();
    std::string problem;
    bool read = !result.empty() && ParseRecord(result, parsed, problem);
    if (!result.empty() && !read)
        app().log.Warning("DataManager: packaged player data \"" + sourcePath + "\" does not read (" +
                          eng::LogSafe(problem) + "); using a fresh record");
    if (fromPackage) *fromPackage = read;
    return parsed;
}

eng::Routine DataManager::GetDataForAndroid() {
    co_await ReadDefault();
    bool fromPackage = false;
    PlayerData defaults = DefaultRecord(&fromPackage);
    if (fromPackage) {
        // The packaged text is written as it stands and then read back through the normal parsing.
        // If the write or the read fails, the text still in memory is parsed instead.
        if (!eng::WriteFileAtomic(filePath, result))
            app().log.Warning("DataManager: could not write " + filePath);
        auto back = eng::ReadWholeFile(filePath);
        ParseInto(back.value_or(result), defaults);
    } else {
        playerData = defaults;
        SaveData();
    }
    isReady = true;
}

void DataManager::ParseInto(const std::string& text, const PlayerData& defaults) {
    PlayerData parsed = defaults;
    std::string problem;
    if (ParseRecord(text, parsed, problem)) {
        playerData = std::move(parsed);
        return;
    }
    // The copy has to exist before SaveData below replaces the file, or the player's only record
    // would be lost.
    std::optional<std::string> copy = eng::KeepDamagedCopy(filePath, text);
    if (!copy) {
        HoldSave("is damaged (" + eng::LogSafe(problem) + ") and no copy of it could be kept", defaults);
        return;
    }
    app().log.Warning("DataManager: \"" + filePath + "\" is damaged (" + eng::LogSafe(problem) +
                      "); kept as " + *copy + ", playing from the packaged default");
    playerData = defaults;
    SaveData();
}

// Play goes on from the defaults in memory. The flag stays set until another load clears it, so
// every setter still works but nothing reaches the disk.
void DataManager::HoldSave(const std::string& why, const PlayerData& defaults) {
    saveHeld_ = true;
    playerData = defaults;
    app().log.Error("DataManager: \"" + filePath + "\" " + why +
                    ". It is left as it is: this run plays from memory, saves nothing over it, and the "
                    "next launch reads it again");
}

eng::Routine DataManager::WaitInit(std::function<void()>) {
    co_await eng::Seconds(0.1);
    while (!isReady) {
        app().log.Message("Waiting....! Data Manager is loading");
        co_await eng::NextFrame();
    }
    co_await eng::Seconds(0.05);
    // firstOpen is true once a first launch has been recorded, so true means a returning player.
    // Both branches add one to openCount: a fresh record goes from 0 to 1.
    if (playerData.firstOpen) {
        app().log.Message("Returning User");
        SetOpenCount();
    } else {
        app().log.Message("New User");
        SetFirstOpen();
    }
    co_await eng::Seconds(0.05);
    AddToRopesList(0);
    AddToReelsList(0);
    auto* platform = app().GetService<eng::Platform>();
    SetVersion(platform ? platform->device.AppVersion() : std::string());
    isReady = true;
    co_await eng::Seconds(0.1);
    // Raised last because GameManager::StartUp waits for it before it reads the level.
    isDataReady = true;
}

void DataManager::SaveData() {
    if (saveHeld_) {
        // Setters save often, so the warning is given once per load rather than on every call.
        if (!heldSaveReported_)
            app().log.Warning("DataManager: progress is kept in memory only; " + filePath +
                              " is not saved over");
        heldSaveReported_ = true;
        return;
    }
    // A setter may run before the load has worked out the path.
    if (filePath.empty()) filePath = PersistentFolder(app()) + "/" + originName;
    // A failed write is only logged. The change stays in memory, and the next save tries the whole
    // record again.
    if (!eng::WriteFileAtomic(filePath, eng::ToJson(playerData)))
        app().log.Warning("DataManager: could not save " + filePath);
}

// An index already owned returns without a save: adding 3 to {0, 3} changes nothing.
void DataManager::AddTo(std::vector<int>& list, int index) {
    if (std::find(list.begin(), list.end(), index) != list.end()) return;
    list.push_back(index);
    SaveData();
}

// There is no range check here, yet ParseRecord rejects levels below 1, so saving one would make
// the file count as damaged at the next launch.
void DataManager::SetLevel(int level) {
    playerData.level = level;
    SaveData();
}
// GameManager stores 0 to mean that no random level is chosen.
void DataManager::SetRandomCurrentLevel(int index) {
    playerData.currentRandomLevel = index;
    SaveData();
}
void DataManager::SetCurrentRope(int index) {
    playerData.ropeIndex = index;
    SaveData();
}
void DataManager::SetCurrentReel(int index) {
    playerData.reelIndex = index;
    SaveData();
}
void DataManager::SetFirstOpen() {
    playerData.openCount = SaturatedIncrement(playerData.openCount);
    playerData.firstOpen = true;
    SaveData();
}
void DataManager::SetOpenCount() {
    playerData.openCount = SaturatedIncrement(playerData.openCount);
    SaveData();
}
void DataManager::SetVersion(const std::string& text) {
    playerData.version = text;
    SaveData();
}
void DataManager::SetRateUs() {
    playerData.isRateUs = true;
    SaveData();
}
// Writes the file even when the value is unchanged, unlike AddTo.
void DataManager::SetVibrateOn(bool on) {
    playerData.vibrateOn = on;
    SaveData();
}
void DataManager::SetMuteSFX(bool on) {
    playerData.muteSFX = on;
    SaveData();
}
void DataManager::SetTutorialComplete(bool on) {
    playerData.isTutorialCompleted = on;
    SaveData();
}
