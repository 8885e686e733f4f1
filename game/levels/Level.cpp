/*
 * Shared groundwork for the level components: the drive sound, the scenery switch, gathering a
 * holder's children and the countdown label. The two sound methods share driveVoice_, where 0
 * stands for no loop to stop.
 */
#include "game/levels/Level.h"

#include "engine/core/App.h"
#include "engine/core/SceneObject.h"
#include "game/core/GameManager.h"
#include "game/levels/Belt.h"

void Level::StartDriveSound() {
    // Ending the old loop first keeps a repeated start from overwriting the only id that can stop
    // it.
    StopDriveSound();
    GameSounds::Play(sounds::kEngineStart);
    driveVoice_ = GameSounds::Loop(sounds::kEngineDrive);
}

void Level::StopDriveSound() {
    GameSounds::Stop(driveVoice_);
    driveVoice_ = 0;
}

void Level::Start() {
    if (GameManager* gm = GameManager::Instance()) gm->gameState = GameState::play;
}

void Level::ShowScenery(size_t show, size_t hide) {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->environements.size() <= std::max(show, hide)) return;
    // Hiding comes before showing, so equal indexes would leave that scenery visible.
    if (gm->environements[hide]) gm->environements[hide]->SetActive(false);
    if (gm->environements[show]) gm->environements[show]->SetActive(true);
}

void Level::CollectChildren(const eng::SceneObject* holder, std::vector<eng::Ref<eng::SceneObject>>& out) {
    if (!holder) return;
    for (eng::Transform* child : holder->transform().children()) out.emplace_back(&child->object());
}

void Level::CollectBelts(const eng::SceneObject* holder, std::vector<eng::Ref<Belt>>& out) {
    if (!holder) return;
    for (eng::Transform* child : holder->transform().children())
        if (Belt* b = child->object().GetComponent<Belt>()) out.emplace_back(b);
}

// Entries whose belt is gone are skipped, so callers get no null pointers.
std::vector<Belt*> Level::Live(const std::vector<eng::Ref<Belt>>& belts) {
    std::vector<Belt*> out;
    for (const auto& b : belts)
        if (b) out.push_back(b.get());
    return out;
}

void Level::ShowCount(eng::Text* label, const char* text) {
    if (!label) return;
    eng::Transform& t = label->transform();
    app().tweens.KillTarget(t);  // the last number's tween must not finish over the new one
    // The killed tween may have left the label at an in-between size, so each number starts again
    // from 1.
    t.localScale = eng::Vec3::One();
    label->text = text;
    app().tweens.Scale(t, 2.0f, 1.0f).SetLink(t);
}
