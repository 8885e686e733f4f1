#include "game/levels/Belt.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/core/DataManager.h"

void Belt::ChangeCurrents() {
    DataManager* data = DataManager::Instance();
    if (!data) return;  // a belt outside the game scene (tools, tests) keeps its authored look
    ChangeRope(data->GetCurrentRope());
    ChangeReels(data->GetCurrentReel());
}

void Belt::ChangeRope(int index) {
    for (auto& r : ropes)
        if (r) r->SetActive(false);
    if (index < 0 || index >= static_cast<int>(ropes.size()) || !ropes[index]) {
        eng::LogWarning("Belt " + name() + ": no rope variant " + std::to_string(index));
        return;
    }
    eng::SceneObject& rope = *ropes[index];
    rope.SetActive(true);
    if (index == 0 || index >= 5) rope.transform().localScale = {1.71f, 1.71f, 0.42f};
}

void Belt::ChangeReels(int index) {
    if (!reel) return;
    if (index == 0) {
        reel->object().SetActive(false);
        return;
    }
    reel->object().SetActive(true);
    if (index < 1 || index > static_cast<int>(reels.size())) {
        eng::LogWarning("Belt " + name() + ": no reel picture " + std::to_string(index));
        return;
    }
    reel->sprite = reels[index - 1];
}
