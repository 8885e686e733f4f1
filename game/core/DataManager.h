#pragma once
// DataManager: keeps PlayerData in playerData.json in the persistent folder. The first launch
// copies the packaged default; every setter writes the whole file (atomically) before it returns.
// Keys missing from the file take the packaged default's values. A file that does not parse, or
// holds a field that does not read, is damaged: a copy is kept as playerData.json.corrupt (then
// .corrupt.2, .3...) and play goes on from the packaged default, or from a fresh record (level 1)
// when that cannot be read either. A file that exists but cannot be read is left untouched: the
// run plays from memory, saves nothing over it, and the next launch reads it again.

#include <string>
#include <string_view>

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
    /// True while the save on disk could not be read: the record lives in memory only and no
    /// setter writes over the file until it is loaded again (the next launch).
    bool IsSaveHeld() const { return saveHeld_; }

    /// Read a save's text over `record` (which holds the defaults for absent keys). False, with
    /// `record` untouched and `problem` saying why, when the text does not parse, a field does not
    /// read, or the level is below 1. Needs no App (tools, fuzzing).
    static bool ParseRecord(std::string_view text, PlayerData& record, std::string& problem);
    /// `level` + 1, staying at the largest int instead of overflowing.
    static int NextLevel(int level);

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
    /// `result` := the packaged default's text, fetched when it lives behind a "://" location;
    /// empty when it cannot be read.
    eng::Routine ReadDefault();
    /// The packaged default parsed from `result`, or a fresh record when it does not read
    /// (`fromPackage`, when given, tells which).
    PlayerData DefaultRecord(bool* fromPackage = nullptr);
    /// Parse the save's `text` into playerData over `defaults`; a damaged file is kept aside.
    void ParseInto(const std::string& text, const PlayerData& defaults);
    /// The save exists but does not read (`why`): play from `defaults` and write nothing over it.
    void HoldSave(const std::string& why, const PlayerData& defaults);
    std::string sourcePath;
    std::string result;
    bool isReady = false;
    bool saveHeld_ = false;
    bool heldSaveReported_ = false;
};
