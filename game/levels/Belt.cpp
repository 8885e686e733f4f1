#include "game/levels/Belt.h"

#include <set>
#include <string>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/core/DataManager.h"

namespace {

// Every belt of every level reads the same stored skin, so a bad index is said once a run, not
// once a belt and level.
struct BadSkinWarnings {
    std::set<std::pair<char, int>> said;
};

void WarnOnce(eng::App& app, char kind, int index, const std::string& text) {
    if (app.Service<BadSkinWarnings>().said.insert({kind, index}).second) app.log.Warning(text);
}

}  // namespace

void Belt::ChangeCurrents() {
    DataManager* data = DataManager::Instance();
    if (!data) return;  // a belt outside the game scene (tools, tests) keeps its authored look
    ChangeRope(data->GetCurrentRope());
    ChangeReels(data->GetCurrentReel());
}

void Belt::ChangeRope(int index) {
    for (auto& r : ropes)
        if (r) r->SetActive(false);
    auto usable = [&](int i) { return i >= 0 && i < static_cast<int>(ropes.size()) && ropes[i]; };
    if (!usable(index)) {
        // Hiding every variant would leave the belt without a strap; rope 0 is always owned.
        WarnOnce(app(), 'r', index, "Belt: no rope variant " + std::to_string(index) + "; showing rope 0");
        index = 0;
        if (!usable(index)) return;
    }
    eng::SceneObject& rope = *ropes[index];
    rope.SetActive(true);
    if (index == 0 || index >= 5) rope.transform().localScale = {1.71f, 1.71f, 0.42f};
}

void Belt::ChangeReels(int index) {
    if (!reel) return;
    if (index < 0 || index > static_cast<int>(reels.size())) {
        WarnOnce(app(), 'p', index, "Belt: no reel picture " + std::to_string(index) + "; showing no reel");
        index = 0;
    }
    if (index == 0) {
        reel->object().SetActive(false);
        return;
    }
    reel->object().SetActive(true);
    reel->sprite = reels[index - 1];
}
