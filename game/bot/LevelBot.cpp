/*
 * Plays the game from BeginFrame: it looks at which objects are shown, picks one thing to do and
 * hands it to the input system as a script, then decides nothing more until that script ends.
 * Pop-ups, held panels and the level map come before the level itself, which goes from being found
 * to fastened, driven and finished. The loaders turn JSON content into the config and solutions
 * the bot is built with. Report makes a result, which may wait in results_ until the next level
 * shows, so that rewards taken in between still count for it; Flush then hands it out.
 */
#include "game/bot/LevelBot.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "game/core/DataManager.h"
#include "game/core/MenuManager.h"
#include "game/ui/InGamePanel.h"
#include "game/ui/StorePanel.h"

namespace bot {

namespace {

// A value of the wrong type counts as missing: {"goButton": 5} gives the fallback, not "5".
std::string Str(const eng::Json& j, const char* key, const std::string& fallback = "") {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Entries that are not exactly two strings are skipped one by one, so [["E", "B"], ["bad"]] still
// yields the pair E, B.
std::vector<std::pair<std::string, std::string>> Pairs(const eng::Json& j) {
    std::vector<std::pair<std::string, std::string>> out;
    auto it = j.find("pairs");
    if (it == j.end() || !it->is_array()) return out;
    for (const eng::Json& p : *it)
        if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string())
            out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    return out;
}

std::vector<std::string> Strings(const eng::Json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (const eng::Json& t : *it)
        if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
}

/// "rope 3 (Name)" for every index in `now` that `before` lacks.
void Gains(const std::vector<int>& before, const std::vector<int>& now, const char* kind,
           const eng::Asset<StoreObjectList>* list, std::vector<std::string>& out) {
    for (int i : now) {
        // Compares by value, not by position, so a reordered list gains nothing.
        if (std::find(before.begin(), before.end(), i) != before.end()) continue;
        std::string line = std::string(kind) + " " + std::to_string(i);
        // The index comes from the saved record and may not fit the store list; it is then
        // reported by number alone, as "rope 3".
        if (list && *list && i >= 0 && static_cast<size_t>(i) < (*list)->storeObjects.size() &&
            !(*list)->storeObjects[static_cast<size_t>(i)].name.empty())
            line += " (" + (*list)->storeObjects[static_cast<size_t>(i)].name + ")";
        out.push_back(line);
    }
}

}  // namespace

std::vector<LevelSolution> LoadSolutions(eng::App& app, const std::string& path) {
    std::vector<LevelSolution> out;
    auto text = app.ReadContent(path);
    auto j = text ? eng::ParseJson(*text) : std::nullopt;
    // The text is parsed, then checked for shape, so one warning covers a missing file, broken
    // JSON and a file without a "levels" object.
    if (!j || !j->is_object() || !j->contains("levels") || !(*j)["levels"].is_object()) {
        app.log.Warning("LevelBot: " + path + " is missing or not a solutions file; no levels known");
        return out;
    }
    for (auto it = (*j)["levels"].begin(); it != (*j)["levels"].end(); ++it) {
        const eng::Json& e = it.value();
        if (!e.is_object()) continue;
        LevelSolution s;
        s.file = it.key();
        s.root = Str(e, "root");
        s.title = Str(e, "title");
        s.hasCargo = e.value("hasCargo", false);
        s.pairs = Pairs(e);
        // e is const, so [] cannot add a missing key; contains has to be asked first.
        if (e.contains("mistakes") && e["mistakes"].is_array())
            for (const eng::Json& m : e["mistakes"]) {
                if (!m.is_object()) continue;
                LevelMistake mistake{Str(m, "name"), Pairs(m), {}};
                if (m.contains("thrown") && m["thrown"].is_array())
                    for (const eng::Json& t : m["thrown"])
                        if (t.is_string()) mistake.thrown.push_back(t.get<std::string>());
                s.mistakes.push_back(std::move(mistake));
            }
        // The root name is how CurrentLevel finds the level and how FindLevel builds its drag
        // paths, so an entry without one cannot be played.
        if (s.root.empty()) {
            app.log.Warning("LevelBot: " + s.file + " has no root name; skipped");
            continue;
        }
        out.push_back(std::move(s));
    }
    return out;
}

BotConfig LoadBotConfig(eng::App& app, const std::string& path) {
    BotConfig c;
    // Set before the file is read, because these values serve twice: as the whole config when the
    // file fails, and as the fallback for each key it leaves out.
    c.goButton = "Canvas/InGamePanel/GoButton";
    c.nextButton = "Canvas/EndGamePanel/NextButton";
    c.retryButton = "Canvas/EndGamePanel/RetryButton";
    c.playButton = "Canvas/OverworldPanel/PlayButton";
    auto text = app.ReadContent(path);
    auto j = text ? eng::ParseJson(*text) : std::nullopt;
    if (!j || !j->is_object()) {
        app.log.Warning("LevelBot: " + path + " is missing or broken; using the default button paths");
        return c;
    }
    c.goButton = Str(*j, "goButton", c.goButton);
    c.nextButton = Str(*j, "nextButton", c.nextButton);
    c.retryButton = Str(*j, "retryButton", c.retryButton);
    c.playButton = Str(*j, "playButton", c.playButton);
    c.mapSeconds = j->value("mapSeconds", c.mapSeconds);
    c.dragSeconds = j->value("dragSeconds", c.dragSeconds);
    if (j->contains("answers") && (*j)["answers"].is_array())
        for (const eng::Json& a : (*j)["answers"])
            if (a.is_object()) {
                BotConfig::Answer ans;
                ans.when = Str(a, "when");
                ans.taps = Strings(a, "taps");
                ans.mode = Str(a, "mode");
                if (a.contains("waitFirst") && a["waitFirst"].is_number())
                    ans.waitFirst = std::max(0.0f, a["waitFirst"].get<float>());
                ans.ad = a.value("ad", false);
                // AnswerPopUp takes taps.front() unchecked, so an answer with no taps must not get
                // into the list.
                if (!ans.when.empty() && !ans.taps.empty()) c.answers.push_back(std::move(ans));
            }
    c.winSigns = Strings(*j, "winSigns");
    c.holdWhile = Strings(*j, "holdWhile");
    return c;
}

LevelBot::LevelBot(eng::App& app, BotConfig config, std::vector<LevelSolution> solutions)
    : app_(app), config_(std::move(config)), solutions_(std::move(solutions)) {
    startGoWithoutButton = [] {
        if (auto* mm = MenuManager::Instance())
            if (auto* panel = mm->GetPanel<InGamePanel>()) panel->OnGoButtonPressed();
    };
}

// An empty path is never shown, so a button or sign left blank in the config simply never matches.
eng::SceneObject* LevelBot::Shown(const std::string& path) const {
    if (path.empty()) return nullptr;
    eng::SceneObject* o = app_.Find(path);
    return o && o->activeInHierarchy() ? o : nullptr;
}

// Looks at visibility, then group alpha and interactability, then what a tap at the object's
// screen point would hit. Without an input system or a screen point the last test is skipped and
// the object counts as pressable.
eng::SceneObject* LevelBot::Pressable(const std::string& path) const {
    eng::SceneObject* o = Shown(path);
    if (!o || eng::GroupAlphaOf(*o) <= 0.01f || !eng::GroupsInteractable(*o)) return nullptr;
    // A button drawn under something else (an ad's skip button under its end card) is seen but
    // not pressed: the tap lands on what covers it.
    auto* input = app_.GetSystem<eng::Input>();
    std::optional<eng::Vec2> at = input ? input->ScreenPointOf(*o) : std::nullopt;
    if (!at) return o;
    eng::SceneObject* hit = eng::UiHub::Of(app_).Raycast(*at);
    // The hit may be a part of the button, such as a label under it, hence the IsChildOf test
    // rather than a plain comparison.
    return !hit || hit->transform().IsChildOf(o->transform()) ? o : nullptr;
}

// The first solution in list order whose object is live wins; root is written only on a match. An
// object already due for destruction is passed over, or the bot would start dragging on the level
// it has just left. The pointer stays valid because solutions_ does not change after construction.
const LevelSolution* LevelBot::CurrentLevel(eng::SceneObject*& root) const {
    for (const LevelSolution& s : solutions_)
        if (eng::SceneObject* o = app_.Find(s.root);
            o && !o->IsDestroyRequested() && o->activeInHierarchy()) {
            root = o;
            return &s;
        }
    return nullptr;
}

// The script goes through text: the steps are wrapped as {"steps": [...]} and loaded like a script
// file. Without an input system nothing runs.
void LevelBot::RunScript(const eng::Json& steps) {
    auto* input = app_.GetSystem<eng::Input>();
    if (!input) return;
    eng::Json doc = {{"steps", steps}};
    input->LoadScript(doc.dump());
}

void LevelBot::PressGo() {
    goPressed_ = true;
    RunScript(eng::Json::array({eng::Json{{"tap", config_.goButton}}}));
}

void LevelBot::BeginFrame() {
    if (done()) return;
    auto* input = app_.GetSystem<eng::Input>();
    // Acting during a script would disturb it. The time limits below are therefore also checked
    // only between scripts.
    if (!input || input->scriptRunning()) return;
    // Pop-ups first: consent, test ads, anything the config says a player would close.
    if (AnswerPopUp() || Held()) return;
    // The level map, at start and between levels: its play button is the only way on.
    if (Shown(config_.playButton)) {
        RunScript(eng::Json::array(
            {eng::Json{{"wait", config_.mapSeconds}}, eng::Json{{"tap", config_.playButton}}}));
        return;
    }
    double now = app_.time.unscaledTime;
    // levelStart_ survives repeated rounds on the same level object, so the limit covers all of
    // them together. Time spent on pop-ups counts too, though the check waits until they are gone.
    // Finding a level and leaving a result have no limit here.
    if ((phase_ == Phase::Fastening || phase_ == Phase::Driving) && now - levelStart_ > stuckAfter) {
        GiveUp("no result after " + std::to_string(static_cast<int>(stuckAfter)) + " s");
        return;
    }
    switch (phase_) {
        case Phase::FindLevel:
            return FindLevel(now);
        case Phase::Fastening:
            return Fasten(now);
        case Phase::Driving:
            return Drive();
        case Phase::Finished:
            return LeaveResult();
    }
}

// The config's order is the priority, but an entry that is shown and not yet pressable does not
// stop a later one from being answered. Only the first tap target is tested; later ones may appear
// as a result of the first tap.
bool LevelBot::AnswerPopUp() {
    // A pop-up that is up blocks everything under it until one of its answers can be given.
    bool blocked = false;
    for (const BotConfig::Answer& a : config_.answers) {
        if (!Answers(a) || !Shown(a.when)) continue;
        // Faded-out or inert buttons are there but not pressable: a tap would land on whatever
        // lies under them (an ad's end card, which opens the store).
        if (!Pressable(a.taps.front())) {
            blocked = true;
            continue;
        }
        if (a.ad) {
            // Ads before this level's result count for it; after it, for the level just played.
            if (phase_ == Phase::Finished && !results_.empty())
                ++results_.back().adsSeen;
            else
                ++adsThisLevel_;
        }
        eng::Json steps = eng::Json::array();
        if (a.waitFirst > 0) steps.push_back({{"wait", a.waitFirst}});
        // With waitFirst 5 and two taps the script is wait 5, tap, wait 0.2, tap, wait 0.2. The
        // last wait gives the pop-up time to close: if it is still pressable when the script ends,
        // it is answered again, and an ad is counted again.
        for (const std::string& tap : a.taps) {
            steps.push_back({{"tap", tap}});
            steps.push_back({{"wait", 0.2}});
        }
        RunScript(steps);
        return true;
    }
    return blocked;
}

// Serves both a new level and another round on the same one. A new object closes the books on the
// last result; the same object only raises tries_ and repeats the drags.
void LevelBot::FindLevel(double now) {
    eng::SceneObject* root = nullptr;
    solution_ = CurrentLevel(root);
    if (!solution_) return;
    // The order matters: the last result is topped up and flushed against the old starting values,
    // and only then are those replaced for the new level.
    if (level_.get() != root) {  // a new level object: a fresh count
        if (!results_.empty() && levelCounted_)
            results_.back().itemsCollected += OwnedItems() - ownedAtStart_;
        Flush();
        tries_ = 0;
        levelStart_ = now;
        ownedAtStart_ = OwnedItems();
        levelCounted_ = false;
        if (DataManager* dm = DataManager::Instance()) {
            ropesAtStart_ = dm->playerData.ropes;
            reelsAtStart_ = dm->playerData.reels;
        }
    }
    ++tries_;
    level_ = root;
    phaseStart_ = now;
    goPressed_ = false;
    eng::Json steps = eng::Json::array();
    steps.push_back({{"wait", 0.3}});
    // With FastenNothing the script is just the short wait, and Fasten takes over from there.
    if (plan == BotPlan::Solve)
        for (auto& [end, buckle] : solution_->pairs) {
            std::string from = solution_->root + "/" + end, to = solution_->root + "/" + buckle;
            steps.push_back({{"waitFor", from}, {"timeout", 10}});
            steps.push_back({{"drag", {{"from", from}, {"to", to}, {"seconds", config_.dragSeconds}}}});
            steps.push_back({{"wait", 0.25}});
        }
    RunScript(steps);
    phase_ = Phase::Fastening;
}

void LevelBot::Fasten(double now) {
    if (!level_) {
        phase_ = Phase::FindLevel;
        return;
    }
    if (plan == BotPlan::Solve && Shown(config_.goButton)) {
        PressGo();
        // From here the shown panels decide the outcome; Drive first runs once the tap script has
        // ended.
        phase_ = Phase::Driving;
    } else if (plan == BotPlan::Solve && now - phaseStart_ > 2 + 1.5 * solution_->pairs.size()) {
        // The drags were lost (something covered the screen) and nothing was fastened, as the
        // hidden Go button shows: fasten them again, a bounded number of times (a level built
        // without its belts never shows Go).
        if (tries_ >= fastenTries) {
            GiveUp("nothing fastened after " + std::to_string(tries_) + " tries");
            return;
        }
        app_.log.Warning("LevelBot: no belt fastened on " + solution_->root + "; trying again");
        phase_ = Phase::FindLevel;
    } else if (plan == BotPlan::FastenNothing) {
        // With nothing fastened the Go button never shows; the player's only way on is to wait,
        // so the bot drives the level's own Go handler as the button would.
        goPressed_ = true;
        phase_ = Phase::Driving;
        if (startGoWithoutButton) startGoWithoutButton();
    }
}

void LevelBot::Drive() {
    // A win sign beats Retry when both are shown, and either beats a vanished level, so a result
    // is not lost because the level object went first.
    bool won = Won();
    bool lost = !won && (Shown(config_.retryButton) != nullptr);
    if (!won && !lost && !level_) {  // the level went away without a result (skip, restart)
        phase_ = Phase::FindLevel;
        return;
    }
    if (won || lost) Report(won);
}

void LevelBot::LeaveResult() {
    // Wait for the next level object (a new one, or the same rebuilt after a retry).
    if (!level_ || level_->IsDestroyRequested()) {
        phase_ = Phase::FindLevel;
        return;
    }
    // The panels after the result (gift box, offers) are answered above; Next or Retry is tapped
    // once, when shown (a full gift box holds Next back until it is answered).
    if (!continueAfterResult || leaveTapped_) return;
    // Next is preferred to Retry. If neither is shown yet, leaveTapped_ stays false and the next
    // frame looks again.
    std::string target = Shown(config_.nextButton)    ? config_.nextButton
                         : Shown(config_.retryButton) ? config_.retryButton
                                                      : std::string();
    if (target.empty()) return;
    leaveTapped_ = true;
    RunScript(eng::Json::array({eng::Json{{"wait", 0.5}}, eng::Json{{"tap", target}}}));
}

// Needs solution_, which FindLevel sets before entering the phases that can report.
void LevelBot::Report(bool won, const std::string& gaveUpWhy) {
    BotResult r;
    r.index = static_cast<int>(results_.size()) + 1;
    r.root = solution_->root;
    r.file = solution_->file;
    r.title = solution_->title;
    r.won = won;
    r.gaveUp = !gaveUpWhy.empty();
    r.why = gaveUpWhy;
    r.seconds = app_.time.unscaledTime - levelStart_;
    r.adsSeen = adsThisLevel_;
    adsThisLevel_ = 0;
    // Items won with the result (a gift box, an offer) count for it; so do those until the next level.
    r.itemsCollected = OwnedItems() - ownedAtStart_;
    // Moves the baseline so that FindLevel adds only what came later. Owning 5 at the start, 6 now
    // and 8 when the next level shows gives 1 here and 2 more there, 3 in all.
    ownedAtStart_ = OwnedItems();
    levelCounted_ = true;
    results_.push_back(r);
    phase_ = Phase::Finished;
    leaveTapped_ = false;
    pending_ = true;
    // After giving up the bot stops, so no next level would come to release the result.
    if (!continueAfterResult || r.gaveUp) Flush();
}

void LevelBot::Flush() {
    if (!pending_ || results_.empty()) return;
    // Cleared first so that each result is handed out once; done() also waits for this before it
    // counts the last asked-for result as given.
    pending_ = false;
    BotResult& r = results_.back();
    if (DataManager* dm = DataManager::Instance()) {
        MenuManager* mm = MenuManager::Instance();
        StorePanel* store = mm ? mm->GetPanel<StorePanel>() : nullptr;
        Gains(ropesAtStart_, dm->playerData.ropes, "rope", store ? &store->ropesList : nullptr, r.got);
        Gains(reelsAtStart_, dm->playerData.reels, "reel", store ? &store->reelsList : nullptr, r.got);
    }
    if (onResult) onResult(r);
}

// A mode other than "collect", "decline" or empty matches neither setting, so such an answer is
// never used.
bool LevelBot::Answers(const BotConfig::Answer& a) const {
    if (a.mode.empty()) return true;
    return a.mode == (collect ? "collect" : "decline");
}

bool LevelBot::Held() const {
    for (const std::string& path : config_.holdWhile)
        if (Shown(path)) return true;
    return false;
}

bool LevelBot::Won() const {
    if (Shown(config_.nextButton)) return true;
    for (const std::string& path : config_.winSigns)
        if (Shown(path)) return true;
    return false;
}

// Counts five lists, while Flush names only ropes and reels: a new buckle raises itemsCollected
// but adds no line to got.
int LevelBot::OwnedItems() const {
    const DataManager* dm = DataManager::Instance();
    if (!dm) return 0;
    const PlayerData& p = dm->playerData;
    return static_cast<int>(p.ropes.size() + p.reels.size() + p.buckles.size() + p.tips.size() +
                            p.premiums.size());
}

std::string SummaryTable(const std::vector<BotResult>& results) {
    std::string out = "level  template                    result    seconds  ads seen  items collected\n";
    double seconds = 0;
    int won = 0, ads = 0, items = 0;
    char line[256];
    for (const BotResult& r : results) {
        // gaveUp is tested first because such a result also has won false and would otherwise read
        // as lost.
        const char* result = r.gaveUp ? "gave up" : r.won ? "won" : "lost";
        // The file name is both padded and cut to 26 characters, which keeps the columns aligned
        // and the row well inside the buffer.
        std::snprintf(line, sizeof line, "%5d  %-26.26s  %-8s  %7.1f  %8d  %15d\n", r.index, r.file.c_str(),
                      result, r.seconds, r.adsSeen, r.itemsCollected);
        out += line;
        seconds += r.seconds;
        won += r.won ? 1 : 0;
        ads += r.adsSeen;
        items += r.itemsCollected;
    }
    std::snprintf(line, sizeof line, "%5zu  %-26s  %-8s  %7.1f  %8d  %15d\n", results.size(), "levels in all",
                  (std::to_string(won) + " won").c_str(), seconds, ads, items);
    return out + line;
}

void LevelBot::GiveUp(const std::string& why) {
    app_.log.Warning("LevelBot: giving up on " + (solution_ ? solution_->root : std::string("?")) + ": " +
                     why);
    // Set before Report, which flushes at once, so that done() is already true when onResult runs.
    // It is not cleared again: giving up ends the whole run.
    stuck_ = true;
    Report(false, why);
}

}  // namespace bot
