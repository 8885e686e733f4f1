#pragma once
// DataManager: keeps PlayerData in playerData.json in the persistent folder. The first launch
// copies the packaged default; every setter writes the whole file (atomically) before it returns.
// A file that does not parse is kept as playerData.json.corrupt and the packaged default is used;
// if that fails too, play starts from a fresh record (level 1).

#include <string>

#include "game/core/PlayerData.h"
#include "game/core/Singleton.h"

class DataManager final : public Singleton<DataManager> {
public:
    PlayerData playerData;
    std::string filePath;
    std::string originName = "playerData.json";
    bool isDataReady = false;

    static void Describe(eng::Fields<DataManager>& f) {
        f("playerData", &DataManager::playerData)("filePath", &DataManager::filePath)(
            "originName", &DataManager::originName)("isDataReady", &DataManager::isDataReady);
    }

    void Awake() override;
    void Init();
    eng::Routine WaitInit(std::function<void()> initAction) override;
    void SaveData();
    void LoadGameData();
    bool GetIsDone() const { return isReady; }

    int GetLevel() const { return playerData.level; }
    void SetLevel(int level);
    int GetRandomCurrentLevel() const { return playerData.currentRandomLevel; }
    void SetRandomCurrentLevel(int index);
    int GetCurrentRope() const { return playerData.ropeIndex; }
    void SetCurrentRope(int index);
    int GetCurrentReel() const { return playerData.reelIndex; }
    void SetCurrentReel(int index);
    void AddToRopesList(int index) { AddTo(playerData.ropes, index); }
    void AddToReelsList(int index) { AddTo(playerData.reels, index); }
    void AddToBuckleList(int index) { AddTo(playerData.buckles, index); }
    void AddToTipList(int index) { AddTo(playerData.tips, index); }
    void AddToPremiumList(int index) { AddTo(playerData.premiums, index); }
    void SetFirstOpen();
    bool GetFirstOpen() const { return playerData.firstOpen; }
    void SetOpenCount();
    int GetOpenCount() const { return playerData.openCount; }
    void SetVersion(const std::string& text);
    const std::string& GetVersion() const { return playerData.version; }
    void SetRateUs();
    bool GetRateUs() const { return playerData.isRateUs; }
    void SetVibrateOn(bool on);
    bool GetVibrateOn() const { return playerData.vibrateOn; }
    void SetMuteSFX(bool on);
    bool GetMuteSFX() const { return playerData.muteSFX; }
    void SetTutorialComplete(bool on);

private:
    eng::Routine LoadGameDataAsync();
    eng::Routine GetDataForAndroid();
    void AddTo(std::vector<int>& list, int index);
    /// Parse `text` into playerData; on failure keep the bad file aside and fall back.
    void ParseInto(const std::string& text, const std::string& from);
    void FallBackToDefault();
    std::string sourcePath;
    std::string result;
    bool isReady = false;
};
