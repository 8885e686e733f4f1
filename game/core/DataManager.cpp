#include "game/core/DataManager.h"

#include <algorithm>
#include <filesystem>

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

}  // namespace

void DataManager::Awake() {
    Singleton<DataManager>::Awake();
    if (!IsInstance()) return;  // a second copy must not read or write the player's file
    StartRoutine(LoadGameDataAsync());
}

void DataManager::Init() {
    StartRoutine(WaitInit(nullptr));
}

void DataManager::LoadGameData() {
    StartRoutine(LoadGameDataAsync());
}

eng::Routine DataManager::LoadGameDataAsync() {
    filePath = PersistentFolder(app()) + "/" + originName;
    sourcePath = (std::filesystem::path(PackagedFolder(app())) / originName).string();
    std::error_code ec;
    if (std::filesystem::exists(filePath, ec)) {
        app().log.Message("File Exists");
        auto text = eng::ReadWholeFile(filePath);
        ParseInto(text.value_or(std::string()), filePath);
        isReady = true;
    } else {
        app().log.Message("File is not Exist");
        StartRoutine(GetDataForAndroid());
    }
    co_await eng::NextFrame();
}

eng::Routine DataManager::GetDataForAndroid() {
    if (sourcePath.find("://") != std::string::npos) {
        // Packaged data inside an app package has to be fetched.
        eng::Http* http = app().GetSystem<eng::Http>();
        if (http) {
            // A named awaiter: GCC 12 mishandles temporaries inside a co_await expression.
            eng::HttpAwaiter wait(http->Get(sourcePath));
            eng::HttpResponse r = co_await wait;
            result = r.ok() ? r.body : std::string();
            if (!r.ok())
                app().log.Warning("DataManager: packaged player data could not be fetched: " + r.error);
        } else {
            app().log.Warning("DataManager: no network client to fetch " + sourcePath);
            result.clear();
        }
    } else {
        auto text = eng::ReadWholeFile(sourcePath);
        if (!text)
            app().log.Warning("DataManager: packaged player data \"" + sourcePath + "\" could not be read");
        result = text.value_or(std::string());
    }
    PlayerData parsed;
    if (!result.empty() && eng::FromJson(result, parsed)) {
        if (!eng::WriteFileAtomic(filePath, result))
            app().log.Warning("DataManager: could not write " + filePath);
        auto back = eng::ReadWholeFile(filePath);
        ParseInto(back.value_or(result), filePath);
    } else {
        if (!result.empty())
            app().log.Warning("DataManager: packaged player data does not parse; starting fresh");
        playerData = FreshRecord();
        SaveData();
    }
    isReady = true;
}

void DataManager::ParseInto(const std::string& text, const std::string& from) {
    PlayerData parsed;
    if (eng::FromJson(text, parsed)) {
        playerData = std::move(parsed);
        return;
    }
    app().log.Warning("DataManager: \"" + from + "\" does not parse; keeping it as " + originName +
                      ".corrupt and using the packaged default");
    std::error_code ec;
    std::filesystem::rename(filePath, filePath + ".corrupt", ec);
    if (ec) app().log.Warning("DataManager: could not set the damaged file aside: " + ec.message());
    FallBackToDefault();
}

void DataManager::FallBackToDefault() {
    auto text = eng::ReadWholeFile(sourcePath);
    PlayerData parsed;
    if (text && eng::FromJson(*text, parsed)) {
        playerData = std::move(parsed);
    } else {
        app().log.Warning("DataManager: packaged default unreadable; starting from a fresh record");
        playerData = FreshRecord();
    }
    SaveData();
}

eng::Routine DataManager::WaitInit(std::function<void()>) {
    co_await eng::Seconds(0.1);
    while (!isReady) {
        app().log.Message("Waiting....! Data Manager is loading");
        co_await eng::NextFrame();
    }
    co_await eng::Seconds(0.05);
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
    isDataReady = true;
}

void DataManager::SaveData() {
    if (filePath.empty()) filePath = PersistentFolder(app()) + "/" + originName;
    if (!eng::WriteFileAtomic(filePath, eng::ToJson(playerData)))
        app().log.Warning("DataManager: could not save " + filePath);
}

void DataManager::AddTo(std::vector<int>& list, int index) {
    if (std::find(list.begin(), list.end(), index) != list.end()) return;
    list.push_back(index);
    SaveData();
}

void DataManager::SetLevel(int level) {
    playerData.level = level;
    SaveData();
}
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
    playerData.openCount += 1;
    playerData.firstOpen = true;
    SaveData();
}
void DataManager::SetOpenCount() {
    playerData.openCount += 1;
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
