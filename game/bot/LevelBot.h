#pragma once
// LevelBot: plays levels the way a player does, for tests and `--autoplay`. It only looks at what
// is on screen (objects by path, whether they are shown) and acts through the real pointer path
// (input scripts: taps on UI, drags from belt ends to buckles through the camera ray). Which end
// goes to which buckle comes from content/levels/solutions.json, written beside the levels; the
// buttons and the pop-ups it answers come from content/levels/bot.json.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/App.h"

namespace bot {

/// A way to play a level that must lose it: the pairs the bot fastens, and the objects (path
/// prefixes) of which one must be what the crash throws into a detector.
struct LevelMistake {
    std::string name;
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> thrown;
};

struct LevelSolution {
    std::string file;  ///< "levels/level_01.json"
    std::string root;  ///< the level object's name, "Level01"
    std::string title;
    std::vector<std::pair<std::string, std::string>> pairs;  ///< end path, buckle path (from the root)
    bool hasCargo = false;
    std::vector<LevelMistake> mistakes;
};

/// Every authored level's intended pairs; empty (logged) when the file is missing or broken.
std::vector<LevelSolution> LoadSolutions(eng::App& app, const std::string& path = "levels/solutions.json");

struct BotConfig {
    std::string goButton;     ///< path of the in-game Go button
    std::string nextButton;   ///< end-of-level Next
    std::string retryButton;  ///< end-of-level Retry
    std::string playButton;   ///< the level map's play button (the map shows between levels)
    float mapSeconds = 0.5f;  ///< how long the bot looks at the map before it presses play
    /// Pop-ups answered as a player would: when `when` is shown (and the first tap target too),
    /// tap each of `taps` in turn.
    struct Answer {
        std::string when;
        std::vector<std::string> taps;
        bool ad = false;  ///< the pop-up is an ad: answering it counts as an ad seen
        /// "" always; "decline" only while the bot declines offers, "collect" only while it collects.
        std::string mode;
        /// Real seconds to wait before the first tap (a rewarded ad watched to its end).
        float waitFirst = 0;
    };
    std::vector<Answer> answers;
    /// Besides Next: what, shown after the drive, also means the level was won (the gift box's
    /// collect and no-thanks buttons, which stand in for Next while the box is full).
    std::vector<std::string> winSigns;
    /// While any of these is shown the bot leaves the end panel alone (an ad settling its reward).
    std::vector<std::string> holdWhile;
    float dragSeconds = 0.35f;
};

/// bot.json, with built-in defaults for anything it leaves out.
BotConfig LoadBotConfig(eng::App& app, const std::string& path = "levels/bot.json");

enum class BotPlan { Solve, FastenNothing };

struct BotResult {
    int index = 0;  ///< 1 for the first level the bot played
    std::string root, file, title;
    bool won = false;
    /// The bot could not finish the level (nothing it could fasten, or no result in time) and
    /// stopped; `why` says what happened.
    bool gaveUp = false;
    std::string why;
    /// Skins the player gained from this level's start until the next level showed ("rope 3").
    std::vector<std::string> got;
    double seconds = 0;      ///< real time (frame time in headless runs) from the level's start to its result
    int adsSeen = 0;         ///< ads answered while playing it and after it, until the next level
    int itemsCollected = 0;  ///< store items the player came to own meanwhile
};

/// The summary printed after an autoplay run: one row per result (level, template, result,
/// seconds, ads seen, items collected), columns aligned, and a totals line.
std::string SummaryTable(const std::vector<BotResult>& results);

class LevelBot final : public eng::System {
public:
    LevelBot(eng::App& app, BotConfig config, std::vector<LevelSolution> solutions);

    BotPlan plan = BotPlan::Solve;
    /// Stop after this many results (0: never).
    int levelsToPlay = 0;
    /// Whether to go on from the end panel (Next / Retry) after a result.
    bool continueAfterResult = true;
    /// Collect every gift box and instant offer by watching the rewarded ad to the end, instead of
    /// declining them.
    bool collect = false;
    /// How Go is started when nothing is fastened (the Go button only shows after a fastening):
    /// by default the in-game panel's Go handler, as the button would.
    std::function<void()> startGoWithoutButton;
    /// Called with every result, in order. With continueAfterResult a level's result is given once
    /// the bot has gone through the panels after it, when the next level shows, so that it can say
    /// what the player got there.
    std::function<void(const BotResult&)> onResult;

    const std::vector<BotResult>& results() const { return results_; }
    /// All asked-for results given, or the bot gave up on a level.
    bool done() const {
        return stuck_ || (levelsToPlay > 0 && !pending_ && static_cast<int>(results_.size()) >= levelsToPlay);
    }
    /// Seconds of real time the bot waits on one level for a result before it gives up on it.
    double stuckAfter = 60;
    /// Rounds of drags on one level that fasten nothing before the bot gives up on it.
    int fastenTries = 3;
    /// Whether the bot gave up on a level (its last result says which and why).
    bool stuck() const { return stuck_; }

    void BeginFrame() override;

private:
    enum class Phase { FindLevel, Fastening, Driving, Finished };
    eng::SceneObject* Shown(const std::string& path) const;
    /// Shown, and neither faded out nor made inert by a canvas group above it.
    eng::SceneObject* Pressable(const std::string& path) const;
    const LevelSolution* CurrentLevel(eng::SceneObject*& root) const;
    void RunScript(const eng::Json& steps);
    /// Answer the first pop-up that is up (a script is started); true also when one is up but
    /// cannot be answered yet, which holds everything under it.
    bool AnswerPopUp();
    // One function per phase, called once per frame while no script runs.
    /// A level object shows: count it, then drag its belts (per the plan).
    void FindLevel(double now);
    /// Go once Go shows; fasten again when the drags were lost.
    void Fasten(double now);
    /// Wait for the result: a win sign or Retry.
    void Drive();
    /// After the result: Next or Retry once, then wait for the next level object.
    void LeaveResult();
    void PressGo();
    void Report(bool won, const std::string& gaveUpWhy = "");
    void GiveUp(const std::string& why);
    /// Items the player owns now (every store list of the saved record); 0 without a DataManager.
    int OwnedItems() const;
    /// Give the last result to onResult with what was gained since its level began.
    void Flush();
    bool Answers(const BotConfig::Answer& a) const;
    bool Held() const;
    bool Won() const;

    eng::App& app_;
    BotConfig config_;
    std::vector<LevelSolution> solutions_;
    std::vector<BotResult> results_;
    Phase phase_ = Phase::FindLevel;
    eng::Ref<eng::SceneObject> level_;
    const LevelSolution* solution_ = nullptr;
    double phaseStart_ = 0;
    double levelStart_ = 0;
    int tries_ = 0;              // rounds of drags on this level so far
    int adsThisLevel_ = 0;       // ads answered since this level started, before its result
    int ownedAtStart_ = 0;       // items owned when this level started
    bool levelCounted_ = false;  // the last result still collects ads and items
    bool stuck_ = false;
    bool goPressed_ = false;
    bool pending_ = false;      // the last result waits for the next level before it is given
    bool leaveTapped_ = false;  // Next or Retry has been tapped for the last result
    std::vector<int> ropesAtStart_, reelsAtStart_;
};

}  // namespace bot
